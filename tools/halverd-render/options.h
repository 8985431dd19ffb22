#pragma once
// The renderer's command line.
#include <cstdint>
#include <string>
#include <vector>

namespace halverd::render {

struct Options {
  std::string preset;
  std::vector<std::string> settings;
  double rate = 0;       // 0: the input's rate, else 48000
  int32_t block = 512;
  double seconds = -1;   // < 0: the whole input (the test signal: 6 s)
  double tail = -1;      // < 0: until the output is quiet, at most the plug-in's tail
  double tempo = 120;    // the host's tempo in BPM
  bool compensateLatency = true;
  std::string bits;      // "" for the format's default
  bool force = false;
  std::string plugin;
  std::string input, output;
  bool list = false, help = false, version = false;
};

extern const char* const kUsage;

// False with a sentence naming the wrong option in error.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

}  // namespace halverd::render
