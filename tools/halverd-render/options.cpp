/*
 * Turns the command line into an Options object, or into one sentence saying what is wrong. A
 * single pass over the arguments fills the options and gathers the file names; the checks that
 * need the whole line, such as how many files were given, follow the loop. Files and the plug-in
 * are not touched here, so names of presets and parameters pass through unchecked.
 */
#include "options.h"

#include <cmath>
#include <cstdlib>

namespace halverd::render {

// The defaults and limits quoted here are plain text and must be kept in step by hand with
// Options, the parser below and the constants in main.cpp.
const char* const kUsage =
    "usage: halverd-render [OPTIONS] [INPUT] OUTPUT\n"
    "       halverd-render --list [--preset NAME]\n"
    "Renders INPUT (any file libsndfile reads; - for standard input) through the plug-in into\n"
    "OUTPUT (.wav, .wave, .flac, .aiff, .aif, .ogg or .oga; - for WAV on standard output).\n"
    "Without INPUT it renders its embedded test signal.\n"
    "  --preset NAME|INDEX     start from a factory preset (default: Default)\n"
    "  --set \"NAME=VALUE\"      set a parameter in its own units, after the preset; repeatable\n"
    "  --rate HZ               sample rate of the test signal (an input keeps its own rate)\n"
    "  --block FRAMES          host block size (default 512)\n"
    "  --tempo BPM             the host's tempo, for the tempo-synced settings (default 120);\n"
    "                          the transport plays from position 0\n"
    "  --seconds S             cut or pad the input to S seconds (the test signal: default 6)\n"
    "  --tail S                render S seconds past the input (default: until the output stays\n"
    "                          below -90 dBFS for 0.5 s, at most 60 s; 0 keeps the input's length)\n"
    "  --no-latency-compensation  keep the plug-in's latency in the output\n"
    "  --bits 16|24|32|float   sample format (default: float for WAV, 24 for FLAC and AIFF)\n"
    "  --force                 replace an existing OUTPUT\n"
    "  --plugin LIBRARY        the plug-in library (default: the one beside this program)\n"
    "  --list                  parameters with their units and ranges, their values in the\n"
    "                          preset (and their own defaults), and the presets\n"
    "  --help, --version\n"
    "Names of parameters, presets and values ignore case:\n"
    "  halverd-render --preset \"concrete tunnel\" --set \"Pan=45\" --set \"room algorithm=cave\" in.wav out.flac\n";

namespace {

bool parseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  // Refuses an empty text, trailing characters as in "48k", and the "inf" and "nan" that strtod
  // accepts.
  return end != text && *end == 0 && std::isfinite(out);
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Advances i past the value, so the loop does not see it as an argument of its own. A value
    // may start with a dash: "--tail -5" takes "-5" and then fails the range check.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    // Both limits are allowed values. They are printed as whole numbers, so a fractional limit
    // would be misreported.
    auto number = [&](double lo, double hi, double& out) {
      const char* v = value();
      if (!v) return false;
      if (!parseNumber(v, out) || out < lo || out > hi) {
        error = a + " takes a number from " + std::to_string(int64_t(lo)) + " to " + std::to_string(int64_t(hi)) +
                ", not '" + v + "'";
        return false;
      }
      return true;
    };
    double n = 0;
    if (a == "--list") {
      o.list = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--force") {
      o.force = true;
    } else if (a == "--no-latency-compensation") {
      o.compensateLatency = false;
    } else if (a == "--preset" || a == "--set" || a == "--plugin" || a == "--bits") {
      const char* v = value();
      if (!v) return false;
      if (a == "--preset") o.preset = v;
      // Settings pile up in order, while repeating one of the other options replaces its earlier
      // value.
      if (a == "--set") o.settings.push_back(v);
      if (a == "--plugin") o.plugin = v;
      if (a == "--bits") o.bits = v;
    } else if (a == "--rate") {
      if (!number(8000, 384000, n)) return false;
      o.rate = n;
    } else if (a == "--block") {
      if (!number(1, 65536, n)) return false;
      // "--block 64.5" passes the range check, so the fraction is refused before the cast would
      // drop it.
      if (n != std::floor(n)) return error = "--block takes a whole number of frames", false;
      o.block = int32_t(n);
    } else if (a == "--tempo") {
      if (!number(10, 999, n)) return false;
      o.tempo = n;
    } else if (a == "--seconds") {
      if (!number(0, 3600, n)) return false;
      if (n == 0) return error = "--seconds takes a length above 0", false;
      o.seconds = n;
    } else if (a == "--tail") {
      if (!number(0, 3600, n)) return false;
      // 0 is a real choice here, no tail at all, and differs from the default of -1, which lets
      // the output's level decide.
      o.tail = n;
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else {
      positional.push_back(a);
    }
  }
  // Help and version need no files, but a bad option anywhere on the line has already failed in
  // the loop.
  if (o.help || o.version) return true;
  // The comma expression stores the message and yields false.
  if (o.list) return positional.empty() || (error = "--list takes no files", false);
  if (positional.size() == 1) {
    o.output = positional[0];
  } else if (positional.size() == 2) {
    o.input = positional[0];
    o.output = positional[1];
  } else {
    error = positional.empty() ? "no output file given" : "too many files given";
    return false;
  }
  // Only the spelling is checked here; run() passes the text on to outputFormatFor() together with
  // the output's name.
  if (o.bits != "" && o.bits != "16" && o.bits != "24" && o.bits != "32" && o.bits != "float") {
    error = "--bits takes 16, 24, 32 or float, not '" + o.bits + "'";
    return false;
  }
  return true;
}

}  // namespace halverd::render
