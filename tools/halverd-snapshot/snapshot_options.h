#pragma once
// The snapshot tool's command line.
#include <cstdint>
#include <string>
#include <vector>

namespace halverd::snapshot {

struct Options {
  int32_t width = 824, height = 584;
  std::string preset;
  std::vector<std::string> settings;  // "NAME=VALUE"
  bool console = false;
  std::string consoleKeys;  // comma-separated key names
  std::string hover;
  std::string drag;  // "NAME=DY"
  double feedSeconds = 0;
  std::string output;
  bool force = false;
  bool help = false, version = false;
};

extern const char* const kUsage;

// False with a sentence naming the wrong option in error.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

}  // namespace halverd::snapshot
