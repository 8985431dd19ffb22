// halverd-render: renders audio offline through the plug-in library, driving it as the
// host does. With no input it renders a test signal of its own through the default preset.
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio_file.h"
#include "plugin_host.h"
#include "test_signal.h"

namespace {

using namespace halverd::render;

constexpr double kDefaultSeconds = 6.0;

const char* kUsage =
    "usage: halverd-render [--preset NAME|INDEX] [--set \"PARAMETER=VALUE\"]... [--rate HZ]\n"
    "                      [--block FRAMES] [--seconds S] [--plugin LIBRARY] [INPUT] OUTPUT.wav\n"
    "       halverd-render --list [--plugin LIBRARY]\n"
    "Values are given in the parameter's own units, as its value texts show them:\n"
    "  --set \"Pan=45\" --set \"Room Algorithm=Cave\" --set \"Reverb Enable=no\"\n";

struct Options {
  std::string preset;
  std::vector<std::string> settings;
  double rate = 0;  // 0: the input's rate, else 48000
  int32_t block = 512;
  double seconds = -1;
  std::string plugin;
  std::string input, output;
  bool list = false;
};

int fail(const std::string& message) {
  std::fprintf(stderr, "halverd-render: %s\n", message.c_str());
  return 1;
}

bool parseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == 0 && std::isfinite(out);
}

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    double number = 0;
    if (a == "--list") {
      o.list = true;
    } else if (a == "--preset") {
      const char* v = value("--preset");
      if (!v) return false;
      o.preset = v;
    } else if (a == "--set") {
      const char* v = value("--set");
      if (!v) return false;
      o.settings.push_back(v);
    } else if (a == "--plugin") {
      const char* v = value("--plugin");
      if (!v) return false;
      o.plugin = v;
    } else if (a == "--rate" || a == "--block" || a == "--seconds") {
      const char* v = value(a.c_str());
      if (!v) return false;
      if (!parseNumber(v, number) || number <= 0) {
        error = a + " needs a positive number, not '" + v + "'";
        return false;
      }
      if (a == "--rate") {
        if (number < 8000 || number > 768000) {
          error = "--rate must lie between 8000 and 768000 Hz";
          return false;
        }
        o.rate = number;
      } else if (a == "--block") {
        if (number != std::floor(number) || number > 65536) {
          error = "--block must be a whole number of frames up to 65536";
          return false;
        }
        o.block = int32_t(number);
      } else {
        if (number > 3600) {
          error = "--seconds must be at most 3600";
          return false;
        }
        o.seconds = number;
      }
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else {
      positional.push_back(a);
    }
  }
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
  return true;
}

// The plug-in library beside this program, unless --plugin names one.
std::string defaultPluginPath(const char* argv0) {
  std::string self = argv0;
  size_t slash = self.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
  return dir + "/libhalverd.so";
}

int findParameter(PluginHost& host, const std::string& name) {
  for (const ParameterInfo& p : host.parameters())
    if (p.name == name) return p.index;
  return -1;
}

void listEverything(PluginHost& host) {
  std::printf("Parameters (values as --set takes them):\n");
  for (const ParameterInfo& p : host.parameters()) {
    std::pair<std::string, std::string> range = host.rangeTexts(p.index);
    std::printf("  %2d  %-22s default %-14s range %s .. %s\n", p.index, p.name.c_str(), host.valueText(p.index).c_str(),
                range.first.c_str(), range.second.c_str());
  }
  std::printf("Presets:\n");
  std::vector<std::string> presets = host.presetNames();
  for (size_t i = 0; i < presets.size(); ++i) std::printf("  %2zu  %s\n", i, presets[i].c_str());
}

struct ChannelStats {
  double peak = 0, sumSquares = 0;
  int64_t nonFinite = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string error;
  if (!parseOptions(argc, argv, o, error)) {
    std::fprintf(stderr, "halverd-render: %s\n%s", error.c_str(), kUsage);
    return 2;
  }

  PluginHost host;
  if (!host.open(o.plugin.empty() ? defaultPluginPath(argv[0]) : o.plugin, error)) return fail(error);
  if (o.list) {
    listEverything(host);
    return 0;
  }

  // The preset first, then the single settings on top of it.
  std::vector<std::string> presets = host.presetNames();
  int32_t presetIndex = 0;
  if (!o.preset.empty()) {
    presetIndex = -1;
    for (size_t i = 0; i < presets.size(); ++i)
      if (presets[i] == o.preset) presetIndex = int32_t(i);
    double n;
    if (presetIndex < 0 && parseNumber(o.preset.c_str(), n) && n == std::floor(n) && n >= 0 && n < double(presets.size()))
      presetIndex = int32_t(n);
    if (presetIndex < 0) return fail("no preset named '" + o.preset + "' (--list shows them)");
  }
  host.selectPreset(presetIndex);
  for (const std::string& s : o.settings) {
    size_t eq = s.find('=');
    if (eq == std::string::npos) return fail("--set needs PARAMETER=VALUE, not '" + s + "'");
    std::string name = s.substr(0, eq), value = s.substr(eq + 1);
    int index = findParameter(host, name);
    if (index < 0) return fail("no parameter named '" + name + "' (--list shows them)");
    if (!host.setFromText(index, value, error)) return fail(error);
  }

  // Refuse an output that cannot be written before spending time on the render.
  if (FILE* probe = std::fopen(o.output.c_str(), "ab")) {
    std::fclose(probe);
  } else {
    return fail("cannot write '" + o.output + "': " + std::strerror(errno));
  }

  // Input: a file, or the embedded test signal.
  AudioFile in;
  if (!o.input.empty()) {
    if (!readAudioFile(o.input, in, error)) return fail(error);
  } else {
    in.sampleRate = o.rate > 0 ? o.rate : 48000.0;
    in.channels = 2;
    in.audio = makeTestSignal(in.sampleRate, o.seconds > 0 ? o.seconds : kDefaultSeconds);
  }
  if (o.rate > 0 && o.rate != in.sampleRate)
    return fail("the input runs at " + std::to_string(int(in.sampleRate)) + " Hz; this tool does not resample (--rate)");
  const double rate = in.sampleRate;
  int64_t frames = in.audio.frames();
  if (o.seconds > 0) frames = int64_t(o.seconds * rate);  // cut or pad with silence
  in.audio.left.resize(size_t(frames), 0.0f);
  in.audio.right.resize(size_t(frames), 0.0f);

  host.prepare(rate, o.block);
  StereoBuffer out;
  out.left.resize(size_t(frames));
  out.right.resize(size_t(frames));
  std::vector<float> interleavedIn(size_t(o.block) * 2), interleavedOut(size_t(o.block) * 2);
  // Progress only for renders that take a while.
  bool showProgress = false;
  int lastPercent = -1;
  const auto start = std::chrono::steady_clock::now();
  for (int64_t pos = 0; pos < frames; pos += o.block) {
    int32_t n = int32_t(std::min<int64_t>(o.block, frames - pos));
    for (int32_t i = 0; i < n; ++i) {
      interleavedIn[size_t(2 * i)] = in.audio.left[size_t(pos + i)];
      interleavedIn[size_t(2 * i + 1)] = in.audio.right[size_t(pos + i)];
    }
    host.render(interleavedIn.data(), interleavedOut.data(), n);
    for (int32_t i = 0; i < n; ++i) {
      out.left[size_t(pos + i)] = interleavedOut[size_t(2 * i)];
      out.right[size_t(pos + i)] = interleavedOut[size_t(2 * i + 1)];
    }
    int percent = int(100 * (pos + n) / frames);
    if (!showProgress && std::chrono::steady_clock::now() - start > std::chrono::seconds(2)) showProgress = true;
    if (showProgress && percent / 10 != lastPercent / 10) {
      std::fprintf(stderr, "\rrendering %3d%%", percent);
      lastPercent = percent;
    }
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (showProgress) std::fprintf(stderr, "\n");

  if (!writeWavFloat(o.output, out, rate, error)) return fail(error);

  ChannelStats stats[2];
  for (int c = 0; c < 2; ++c) {
    const std::vector<float>& x = c == 0 ? out.left : out.right;
    for (float v : x) {
      if (!std::isfinite(v)) {
        ++stats[c].nonFinite;
        continue;
      }
      stats[c].peak = std::max(stats[c].peak, double(std::fabs(v)));
      stats[c].sumSquares += double(v) * double(v);
    }
  }
  auto db = [](double x) { return x > 0 ? 20.0 * std::log10(x) : -INFINITY; };
  std::printf("preset        %s\n", presets.empty() ? "(none)" : presets[size_t(presetIndex)].c_str());
  for (const std::string& s : o.settings) std::printf("set           %s\n", s.c_str());
  std::printf("input         %s\n", o.input.empty() ? "embedded test signal" : o.input.c_str());
  std::printf("sample rate   %.0f Hz, block %d frames\n", rate, o.block);
  std::printf("length        %.3f s (%lld frames)\n", double(frames) / rate, (long long)frames);
  for (int c = 0; c < 2; ++c) {
    double rms = frames > 0 ? std::sqrt(stats[c].sumSquares / double(frames)) : 0.0;
    std::printf("%-13s peak %.1f dBFS, RMS %.1f dBFS, %lld non-finite\n", c == 0 ? "left" : "right", db(stats[c].peak),
                db(rms), (long long)stats[c].nonFinite);
  }
  std::printf("speed         %.1f x real time\n", elapsed > 0 ? (double(frames) / rate) / elapsed : INFINITY);
  std::printf("output        %s\n", o.output.c_str());
  std::vector<std::string> faults = host.faults();
  for (const std::string& f : faults) std::fprintf(stderr, "halverd-render: host check failed: %s\n", f.c_str());
  return faults.empty() && stats[0].nonFinite + stats[1].nonFinite == 0 ? 0 : 1;
}
