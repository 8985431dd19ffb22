#pragma once
// File helpers shared by the image tools.
#include <cstdint>
#include <string>
#include <vector>

#include "tinct/image.h"

namespace tinct::tools {

bool readFile(const std::string& path, std::vector<uint8_t>* bytes);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Decodes a file of any supported format; prints the library's text on failure, and the
// decoder's reason beside it, and warns when the data ended early.
bool loadImageFile(const std::string& path, uint32_t flags, TinctImage* image);

// What loadImageFile prints after a load ("path: ..."); empty when there is nothing to say.
std::string loadMessage(const std::string& path, bool loaded, const TinctImage& image,
                        const LoadReport& report);

// Says which option was wrong ("tool: why") and returns the usage exit code 2.
int badOption(const char* tool, const std::string& why);

}  // namespace tinct::tools
