#pragma once
// File helpers shared by the image tools.
#include <cstdint>
#include <string>
#include <vector>

#include "tinct/image.h"

namespace tinct::tools {

bool readFile(const std::string& path, std::vector<uint8_t>* bytes);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Decodes a file of any supported format; prints the library's text on failure.
bool loadImageFile(const std::string& path, uint32_t flags, TinctImage* image);

// Says which option was wrong ("tool: why") and returns the usage exit code 2.
int badOption(const char* tool, const std::string& why);

}  // namespace tinct::tools
