/*
 * Reads the arguments from left to right into Options and stops at the first wrong one with a
 * sentence in error. Forms, numbers and sizes are checked here, while the names of presets,
 * parameters and console keys pass through as text for the caller to look up. --size and --scale
 * fill the same width and height, so the later of the two wins.
 */
#include "snapshot_options.h"

#include <cmath>
#include <cstdlib>

#include "halverd/editor_layout.h"

namespace halverd::snapshot {

// Printed alone for --help, and below the error sentence when parsing fails.
const char* const kUsage =
    "usage: halverd-snapshot [OPTIONS] OUTPUT.png\n"
    "Renders the plug-in's editor without a window and writes it as a PNG picture. Without\n"
    "--feed the displays show where the settings place the sound as the transport starts.\n"
    "  --size WxH          one of the editor's sizes (default 824x584)\n"
    "  --scale S           the design size times S: 0.75, 0.875 ... 2.5 in steps of 0.125\n"
    "  --preset NAME       start from this factory preset\n"
    "  --set \"NAME=VALUE\"  set a parameter from its text, as the host shows it (repeatable)\n"
    "  --console           open the console and let its boot sequence finish\n"
    "  --console-keys KEYS then press these keys in it: up, down, left, right, enter, escape,\n"
    "                      separated by commas\n"
    "  --hover NAME        rest the mouse on the control of this parameter\n"
    "  --drag NAME=DY      drag that control by DY pixels (negative: up) and hold it\n"
    "  --feed SECONDS      run the audio engine on the embedded test signal meanwhile, so\n"
    "                      the displays show live data\n"
    "  --force             replace an existing OUTPUT.png\n"
    "  --help, --version\n";

namespace {

// The whole text has to be a number: "1.5x" leaves a rest and is refused, and so are "inf" and
// "nan", which strtod itself accepts. value is written even when the result is false.
bool parseNumber(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && std::isfinite(value);
}

// Width and height must come from the same scale. For 0.875 they are 721 and 511, so 721x511
// passes and 824x511 does not.
bool isEditorSize(int32_t w, int32_t h) {
  for (float s : layout::kEditorScales)
    if (std::lround(824.0 * s) == w && std::lround(584.0 * s) == h) return true;
  return false;
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  // Steps i onto the value, so the main loop continues behind it. The value is taken as it is,
  // even with a leading minus, which a negative number needs.
  auto value = [&](int& i, std::string& out) {
    if (i + 1 >= argc) {
      error = std::string("option ") + argv[i] + " needs a value";
      return false;
    }
    out = argv[++i];
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    std::string v;
    double number = 0;
    if (a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--force") {
      o.force = true;
    } else if (a == "--size") {
      if (!value(i, v)) return false;
      int w = 0, h = 0;
      char tail = 0;
      // The extra %c catches anything after the height: "824x584" converts two fields, "824x584p"
      // three, and is refused.
      if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || !isEditorSize(w, h)) {
        error = "--size " + v + " is not one of the editor's sizes (618x438 to 2060x1460, see --scale)";
        return false;
      }
      o.width = w;
      o.height = h;
    } else if (a == "--scale") {
      if (!value(i, v)) return false;
      // The check is on the rounded pixel size, not on the scale: 0.8751 also gives 721x511 and is
      // accepted.
      if (!parseNumber(v, number) || !isEditorSize(int32_t(std::lround(824.0 * number)), int32_t(std::lround(584.0 * number)))) {
        error = "--scale " + v + " is not one of 0.75, 0.875 ... 2.5";
        return false;
      }
      o.width = int32_t(std::lround(824.0 * number));
      o.height = int32_t(std::lround(584.0 * number));
    } else if (a == "--preset") {
      if (!value(i, o.preset)) return false;
    } else if (a == "--set") {
      if (!value(i, v)) return false;
      if (v.find('=') == std::string::npos) {
        error = "--set " + v + " needs the form NAME=VALUE";
        return false;
      }
      // Kept in the order given; the caller applies them in turn, so a repeated name ends with its
      // last value.
      o.settings.push_back(v);
    } else if (a == "--console") {
      o.console = true;
    } else if (a == "--console-keys") {
      if (!value(i, o.consoleKeys)) return false;
      // Naming keys implies opening the console, so --console need not be given as well.
      o.console = true;
    } else if (a == "--hover") {
      if (!value(i, o.hover)) return false;
    } else if (a == "--drag") {
      if (!value(i, o.drag)) return false;
      // The last equals sign separates the distance, so the name may contain one itself. The
      // number is only checked here; the caller reads it again from the text.
      const size_t eq = o.drag.rfind('=');
      if (eq == std::string::npos || !parseNumber(o.drag.substr(eq + 1), number)) {
        error = "--drag " + o.drag + " needs the form NAME=DY";
        return false;
      }
    } else if (a == "--feed") {
      if (!value(i, v)) return false;
      if (!parseNumber(v, o.feedSeconds) || o.feedSeconds < 0 || o.feedSeconds > 600) {
        error = "--feed " + v + " needs a number of seconds from 0 to 600";
        return false;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" does not come here, since it is a single character; it is taken as the output
      // name.
      error = "unknown option " + a;
      return false;
    } else if (o.output.empty()) {
      o.output = a;
    } else {
      error = "more than one output picture: " + o.output + " and " + a;
      return false;
    }
  }
  // --help and --version write no picture, so they need no name.
  if (!o.help && !o.version && o.output.empty()) {
    error = "no output picture named";
    return false;
  }
  return true;
}

}  // namespace halverd::snapshot
