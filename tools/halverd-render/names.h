#pragma once
// Names of parameters, presets and choice values as users type them: case does not
// matter, and a near miss gets a suggestion.
#include <string>
#include <vector>

namespace halverd::render {

std::string lowerCase(std::string text);

// The index of the name equal to `wanted` ignoring case, or -1.
int findName(const std::vector<std::string>& names, const std::string& wanted);

// "; did you mean 'X'?" for the closest name when it is close enough, else "".
std::string suggestion(const std::vector<std::string>& names, const std::string& wanted);

}  // namespace halverd::render
