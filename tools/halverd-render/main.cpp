// halverd-render: renders audio offline through the plug-in library, driving it as the
// host does. With no input it renders a test signal of its own.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "audio_file.h"
#include "halverd/version.h"
#include "names.h"
#include "options.h"
#include "plugin_host.h"
#include "test_signal.h"

namespace {

using namespace halverd::render;

// Used by Input::open() when neither an input nor --seconds is given; at the default 48000 Hz it
// makes 288000 frames.
constexpr double kTestSignalSeconds = 6.0;
constexpr double kPluginTailSeconds = 60.0;  // what the plug-in declares as its tail
// Both channels must stay below kQuietLevel for this long without a break before a run without
// --tail may end.
constexpr double kQuietSeconds = 0.5;
const float kQuietLevel = 3.1622776e-5f;      // -90 dBFS
constexpr double kLateReverbMinRate = 40000;  // below it the plug-in has no late reverb
// run() only warns about a file whose rate lies outside these bounds and still renders it, while
// parseOptions() refuses such a value for --rate.
constexpr double kMinRate = 8000, kMaxRate = 384000;  // the plug-in's supported rates

int fail(const std::string& message) {
  std::fprintf(stderr, "halverd-render: %s\n", message.c_str());
  return 1;
}

// The plug-in library beside the program's real file (symlinks resolved, found through
// PATH or not), unless --plugin names one.
std::string defaultPluginPath(const char* argv0) {
  std::string self;
  char resolved[PATH_MAX];
  // readlink writes no terminating zero, so the returned length n, not a search for a zero, bounds
  // the text taken below.
  const ssize_t n = ::readlink("/proc/self/exe", resolved, sizeof resolved - 1);
  if (n > 0) {
    self.assign(resolved, size_t(n));
  } else if (::realpath(argv0, resolved)) {
    self = resolved;
  } else {
    self = argv0;
  }
  // "/opt/bin/halverd-render" gives "/opt/bin/libhalverd.so"; a name without a slash gives
  // "./libhalverd.so".
  const size_t slash = self.find_last_of('/');
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/libhalverd.so";
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The position found in the list doubles as the plug-in's parameter index, which holds because
// PluginHost::open() fills the list in index order. error is written only when -1 is returned.
int findParameter(PluginHost& host, const std::string& name, std::string& error) {
  std::vector<std::string> names;
  for (const ParameterInfo& p : host.parameters()) names.push_back(p.name);
  const int index = findName(names, name);
  if (index < 0) error = "no parameter named '" + name + "'" + suggestion(names, name) + " (--list shows them)";
  return index;
}

// The table of parameters: the values a preset gives them (for the Default preset with
// each parameter's own default beside it where the two differ), and the presets.
void listEverything(PluginHost& host, const std::string& presetName, bool defaultPreset, bool withPresets) {
  struct Row {
    std::string value, kind;
  };
  // The rows are collected before anything is printed, because the width of the value column
  // depends on the longest of them.
  std::vector<Row> rows;
  size_t valueWidth = 0;
  for (const ParameterInfo& p : host.parameters()) {
    const std::string current = host.valueText(p.index);
    std::string kind;
    if (p.discrete) {
      // choiceTexts() and rangeTexts() below set the parameter to other values to read their
      // texts, then put the saved value back, so the table does not disturb the preset.
      const std::vector<std::string> values = host.choiceTexts(p.index);
      kind = "one of";
      for (size_t i = 0; i < values.size(); ++i) kind += (i ? ", " : " ") + values[i];
      if (PluginHost::isSwitch(values)) kind += " (or on, off)";
    } else {
      const std::pair<std::string, std::string> range = host.rangeTexts(p.index);
      const std::string unit = host.unitOf(p.index);
      // Range texts "0 ms" and "500 ms" become "number in ms from 0 to 500", the unit being named
      // once.
      kind = "number" + (unit.empty() ? std::string() : " in " + unit) + " from " + stripLabel(range.first) + " to " +
             stripLabel(range.second);
    }
    // A choice whose text starts with a number, such as "2 voices", would be cut to "2" by
    // stripLabel(), so choices are shown whole.
    auto shown = [&](const std::string& text) { return p.discrete ? text : stripLabel(text); };
    std::string value = shown(current);
    // defaultText was read when the library was opened, before a preset was selected, so it can
    // differ from what the preset sets.
    if (defaultPreset && p.defaultText != current) value += " (own default " + shown(p.defaultText) + ")";
    valueWidth = std::max(valueWidth, value.size());
    rows.push_back({value, kind});
  }
  const std::string heading = "in preset " + presetName;
  valueWidth = std::max(valueWidth, heading.size());
  std::printf("Parameters (--set \"NAME=VALUE\"; names and values ignore case):\n");
  std::printf("   #  %-22s %-*s %s\n", "name", int(valueWidth), heading.c_str(), "takes");
  for (const ParameterInfo& p : host.parameters()) {
    const Row& row = rows[size_t(p.index)];
    std::printf("  %2d  %-22s %-*s %s\n", p.index, p.name.c_str(), int(valueWidth), row.value.c_str(), row.kind.c_str());
  }
  if (!withPresets) return;
  std::printf("Presets (--preset NAME or NUMBER):\n");
  const std::vector<std::string> presets = host.presetNames();
  for (size_t i = 0; i < presets.size(); ++i) std::printf("  %2zu  %s\n", i, presets[i].c_str());
}

// The preset named (ignoring case) or numbered; -1 with a sentence in error.
int32_t findPreset(const std::vector<std::string>& presets, const std::string& wanted, std::string& error) {
  // Names are tried first, so a preset whose name is itself a number is found by that name and not
  // by its position.
  const int index = findName(presets, wanted);
  if (index >= 0) return index;
  char* end = nullptr;
  const long n = std::strtol(wanted.c_str(), &end, 10);
  // The whole text must be a number: "12x" stops at the x and gets the error for unknown names,
  // while "-1" parses and fails the range check.
  if (end != wanted.c_str() && *end == 0) {
    if (n >= 0 && n < long(presets.size())) return int32_t(n);
    error = "there is no preset " + wanted + ": presets are numbered 0 to " + std::to_string(presets.size() - 1) +
            " (--list shows them)";
    return -1;
  }
  error = "no preset named '" + wanted + "'" + suggestion(presets, wanted) + " (--list shows them)";
  return -1;
}

// A number parameter's value, read back from its text.
double numberOf(PluginHost& host, int index) { return std::strtod(host.valueText(index).c_str(), nullptr); }

struct ChannelStats {
  double peak = 0, sumSquares = 0;
  int64_t nonFinite = 0;
  void add(float v) {
    // Non-finite samples are counted but kept out of the sums, since a single NaN would turn
    // sumSquares into NaN for the rest of the run. Their count makes run() return 1.
    if (!std::isfinite(v)) {
      ++nonFinite;
      return;
    }
    peak = std::max(peak, double(std::fabs(v)));
    sumSquares += double(v) * double(v);
  }
};

// The input a block at a time: a file, or the test signal; cut or padded to a length.
class Input {
 public:
  bool open(const Options& o, std::string& error) {
    if (o.input.empty()) {
      rate_ = o.rate > 0 ? o.rate : 48000.0;
      signal_ = std::make_unique<TestSignal>(rate_);
      // The length is fixed in frames here, the fraction of a frame dropped; read() then counts
      // down to it.
      length_ = int64_t((o.seconds > 0 ? o.seconds : kTestSignalSeconds) * rate_);
      return true;
    }
    if (!file_.open(o.input, error)) return false;
    rate_ = file_.sampleRate();
    // With a file --rate serves only as a check: a value equal to the file's rate passes, another
    // ends the run.
    if (o.rate > 0 && o.rate != rate_) {
      error = "the input runs at " + std::to_string(int64_t(rate_)) + " Hz; this tool does not resample (--rate)";
      return false;
    }
    // Without --seconds length_ stays -1, and read() goes on until the file itself ends.
    if (o.seconds > 0) length_ = int64_t(o.seconds * rate_);
    return true;
  }
  double rate() const { return rate_; }
  // Fills `frames` frames, zeros past the end; returns how many belong to the input.
  int32_t read(float* left, float* right, int32_t frames) {
    // With a length of 1000 and blocks of 512, the first call wants 512 frames and the second 488,
    // followed by 24 zeros; further calls want 0.
    const int32_t wanted = length_ >= 0 ? int32_t(std::min<int64_t>(frames, length_ - read_)) : frames;
    int32_t actual = wanted;
    if (signal_) {
      signal_->fill(left, right, wanted);
    } else {
      actual = fileEnded_ ? 0 : file_.read(left, right, wanted);
      // A short read is taken as the end of the file, so later calls pad with zeros without asking
      // the file again.
      if (actual < wanted) fileEnded_ = true;
    }
    std::fill(left + actual, left + frames, 0.0f);
    std::fill(right + actual, right + frames, 0.0f);
    const int32_t got = length_ >= 0 ? wanted : actual;  // silence pads a file up to --seconds
    // Padding counts as read too; otherwise a file shorter than --seconds would never bring
    // length_ - read_ down to 0.
    read_ += got;
    return got;
  }
  // -1 for a file without --seconds, which also switches off the progress display in run().
  int64_t length() const { return length_; }

 private:
  AudioSource file_;
  std::unique_ptr<TestSignal> signal_;
  double rate_ = 0;
  int64_t length_ = -1;
  int64_t read_ = 0;
  bool fileEnded_ = false;
};

// Returns 2 for a bad command line, 1 for a failed run or a finished one with non-finite samples
// or host faults, else 0. The order matters: settings go on top of the preset, prepare() and
// play() come before the first block, and commit() comes after the last write.
int run(int argc, char** argv) {
  Options o;
  std::string error;
  if (!parseOptions(argc, argv, o, error)) {
    std::fprintf(stderr, "halverd-render: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  // Help and version are answered before the library is loaded, so they work where it cannot be.
  if (o.help) return std::fputs(kUsage, stdout), 0;
  if (o.version) return std::printf("halverd-render %s\n", HALVERD_VERSION), 0;

  PluginHost host;
  if (!host.open(o.plugin.empty() ? defaultPluginPath(argv[0]) : o.plugin, error)) return fail(error);

  // The preset first, then the single settings on top of it.
  const std::vector<std::string> presets = host.presetNames();
  int32_t presetIndex = 0;
  if (!o.preset.empty() && (presetIndex = findPreset(presets, o.preset, error)) < 0) return fail(error);
  // Preset 0 is selected even without --preset, so a run starts from its values and not from the
  // parameters' own defaults.
  host.selectPreset(presetIndex);
  if (o.list) {
    // Naming a preset narrows the listing to its parameter values; without --preset the names of
    // the presets follow the table.
    listEverything(host, presets.empty() ? "(none)" : presets[size_t(presetIndex)], presetIndex == 0, o.preset.empty());
    return 0;
  }
  for (const std::string& s : o.settings) {
    // Only the first '=' splits the setting, so a value may contain further ones. Settings are
    // applied in the order given, and a repeated name ends with its last value.
    const size_t eq = s.find('=');
    if (eq == std::string::npos) return fail("--set needs PARAMETER=VALUE, not '" + s + "'");
    const int index = findParameter(host, s.substr(0, eq), error);
    if (index < 0 || !host.setFromText(index, s.substr(eq + 1), error)) return fail(error);
  }

  // One name only: the output. Never the user's existing file without --force.
  if (o.input.empty() && o.output != "-" && fileExists(o.output) && !o.force)
    return fail("'" + o.output + "' exists and would be replaced by the test signal. To render it, name an output " +
                "too (halverd-render " + o.output + " OUT.wav); to replace it with the test signal, add --force");

  OutputFormat format;
  // The format and the input are settled before the output is opened, so a mistake in either ends
  // the run earlier.
  if (!outputFormatFor(o.output, o.bits, format, error)) return fail(error);
  Input in;
  if (!in.open(o, error)) return fail(error);
  const double rate = in.rate();
  AudioSink out;
  if (!out.open(o.output, format, rate, o.force, error)) return fail(error);

  FILE* report = o.output == "-" ? stderr : stdout;  // standard output may carry the audio
  if (rate < kMinRate || rate > kMaxRate)
    std::fprintf(stderr, "halverd-render: warning: the plug-in processes %.0f to %.0f Hz; at %.0f Hz it passes the "
                 "audio through unchanged\n", kMinRate, kMaxRate, rate);
  std::string ignored;
  // A parameter the plug-in lacks is no error here: the index is -1 and the message goes into a
  // string nobody prints. Without the late mix the check is skipped; without the enable switch the
  // reverb counts as on.
  const int late = findParameter(host, "Reverb Late Mix", ignored);
  const int reverb = findParameter(host, "Reverb Enable", ignored);
  if (rate < kLateReverbMinRate && late >= 0 && numberOf(host, late) > 0 &&
      (reverb < 0 || host.valueText(reverb) == "yes"))
    std::fprintf(stderr, "halverd-render: warning: at %.0f Hz the plug-in has no late reverb, so \"Reverb Late Mix\" "
                 "(%s) is silent; it needs 40000 Hz or more\n", rate, host.valueText(late).c_str());

  host.prepare(rate, o.block);
  host.play(o.tempo);
  int32_t skip = 0;
  // At 48000 Hz and without --tail this is 2880000 frames, and quietFrames is 24000.
  const int64_t maxTail = int64_t((o.tail >= 0 ? o.tail : kPluginTailSeconds) * rate);
  const int64_t quietFrames = int64_t(kQuietSeconds * rate);

  std::vector<float> inL(size_t(o.block)), inR(size_t(o.block)), outL(size_t(o.block)), outR(size_t(o.block));
  std::vector<float> interleavedIn(size_t(o.block) * 2), interleavedOut(size_t(o.block) * 2);
  ChannelStats stats[2];
  // inputFrames counts what went in, written what was kept after the latency was skipped;
  // comparing the two tells where the tail begins.
  int64_t inputFrames = 0, written = 0, quietRun = 0, toSkip = 0;
  bool inputDone = false, done = false, first = true;
  bool showProgress = false;
  int lastPercent = -1;
  const auto start = std::chrono::steady_clock::now();
  while (!done) {
    const int32_t n = o.block;
    const int32_t got = inputDone ? 0 : in.read(inL.data(), inR.data(), n);
    // read() is no longer called once the input is done, so the buffers must be cleared here or
    // the last block would be fed in again and again.
    if (inputDone) std::fill(inL.begin(), inL.end(), 0.0f), std::fill(inR.begin(), inR.end(), 0.0f);
    inputFrames += got;
    // A short block marks the end. An input that is an exact multiple of the block size is found
    // to be over one block later, with got at 0.
    if (got < n) inputDone = true;
    for (int32_t i = 0; i < n; ++i) {
      // The plug-in takes frame i as the pair at 2i and 2i + 1, while the input and output objects
      // keep the channels apart.
      interleavedIn[size_t(2 * i)] = inL[size_t(i)];
      interleavedIn[size_t(2 * i + 1)] = inR[size_t(i)];
    }
    // A full block is rendered each time, the last one too; surplus frames are left out in the
    // loop below.
    host.render(interleavedIn.data(), interleavedOut.data(), n);
    if (first) {
      // The plug-in tells the host its latency when it first processes, as it resets.
      first = false;
      skip = o.compensateLatency ? host.latencySamples() : 0;
      toSkip = skip;
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < n && !done; ++i) {
      // A latency of 700 frames with blocks of 512 drops the whole first block and 188 frames of
      // the second, which keeps 324. The output then starts in line with the input.
      if (toSkip > 0) {
        --toSkip;
        continue;
      }
      // The output ends at the input's end plus the tail, the quiet rule ending it sooner.
      if (inputDone && written >= inputFrames + maxTail) {
        // inputFrames is final only once inputDone is set, hence the test for both. With --tail 0
        // and 48000 input frames, the output is exactly 48000 frames, its last ones drawn from the
        // zeros fed after the input if latency was skipped.
        done = true;
        break;
      }
      // quietRun also grows during the input, so when the output has already been quiet for half a
      // second at the input's end, no tail is added. An explicit --tail turns this rule off.
      if (inputDone && o.tail < 0 && written >= inputFrames && quietRun >= quietFrames) {
        done = true;
        break;
      }
      const float l = interleavedOut[size_t(2 * i)], r = interleavedOut[size_t(2 * i + 1)];
      outL[size_t(kept)] = l;
      outR[size_t(kept)] = r;
      ++kept;
      ++written;
      stats[0].add(l);
      stats[1].add(r);
      // A NaN fails the comparison and so restarts the count, as a loud sample does.
      quietRun = std::fabs(l) < kQuietLevel && std::fabs(r) < kQuietLevel ? quietRun + 1 : 0;
    }
    // kept is 0 when the whole block fell into the latency or the end came at its first frame.
    if (kept > 0 && !out.write(outL.data(), outR.data(), kept, error)) return fail(error);
    if (in.length() > 0) {
      // Progress is measured against the input's length, so it stays at 100 while the tail
      // renders.
      const int percent = int(std::min<int64_t>(100, 100 * written / in.length()));
      if (!showProgress && std::chrono::steady_clock::now() - start > std::chrono::seconds(2)) showProgress = true;
      // One update per ten percent. lastPercent starts at -1 and -1 / 10 is 0, so nothing is shown
      // below 10.
      if (showProgress && percent / 10 != lastPercent / 10) {
        std::fprintf(stderr, "\rrendering %3d%%", percent);
        lastPercent = percent;
      }
    }
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (showProgress) std::fprintf(stderr, "\n");
  // The report comes after the commit, so it is not printed for an output that could not be put in
  // place.
  if (!out.commit(error)) return fail(error);

  // A peak of 0.5 gives -6.0 dBFS; silence gives minus infinity without taking the logarithm of 0.
  auto db = [](double x) { return x > 0 ? 20.0 * std::log10(x) : -INFINITY; };
  std::fprintf(report, "preset        %s\n", presets.empty() ? "(none)" : presets[size_t(presetIndex)].c_str());
  for (const std::string& s : o.settings) std::fprintf(report, "set           %s\n", s.c_str());
  std::fprintf(report, "input         %s\n",
               o.input.empty() ? "embedded test signal" : o.input == "-" ? "standard input" : o.input.c_str());
  std::fprintf(report, "sample rate   %.0f Hz, block %d frames\n", rate, o.block);
  std::fprintf(report, "tempo         %g BPM, playing from 0\n", o.tempo);
  std::fprintf(report, "latency       %d frames%s\n", host.latencySamples(),
               o.compensateLatency ? ", compensated" : ", kept in the output");
  // With 300000 frames written and 288000 read, this reports 288000 of input and 12000 of tail.
  std::fprintf(report, "length        %.3f s (%lld frames: %lld of input, %lld of tail)\n", double(written) / rate,
               (long long)written, (long long)std::min(written, inputFrames),
               (long long)std::max<int64_t>(0, written - inputFrames));
  for (int c = 0; c < 2; ++c) {
    const double rms = written > 0 ? std::sqrt(stats[c].sumSquares / double(written)) : 0.0;
    std::fprintf(report, "%-13s peak %.1f dBFS, RMS %.1f dBFS, %lld non-finite\n", c == 0 ? "left" : "right",
                 db(stats[c].peak), db(rms), (long long)stats[c].nonFinite);
  }
  std::fprintf(report, "speed         %.1f x real time\n", elapsed > 0 ? (double(written) / rate) / elapsed : INFINITY);
  std::fprintf(report, "output        %s (%s)\n", o.output == "-" ? "standard output" : o.output.c_str(),
               format.description);
  const double peak = std::max(stats[0].peak, stats[1].peak);
  // A peak of 1.25 is +1.9 dBFS. An integer format cannot hold it, whereas a float one can, so the
  // two warnings differ.
  if (peak > 1.0 && format.integer)
    std::fprintf(stderr, "halverd-render: warning: the output peaks at %+.1f dBFS and was clipped in %s; lower "
                 "\"Output Level\" or write --bits float\n", db(peak), format.description);
  else if (peak > 1.0)
    std::fprintf(stderr, "halverd-render: warning: the output peaks at %+.1f dBFS, above full scale; %s keeps it, "
                 "but many players and editors clip it at 0 dBFS; lower \"Output Level\"\n", db(peak),
                 format.description);
  const std::vector<std::string> faults = host.faults();
  for (const std::string& f : faults) std::fprintf(stderr, "halverd-render: host check failed: %s\n", f.c_str());
  // The output has been committed by now and stays in place; status 1 still tells a calling script
  // that the render was faulty.
  return faults.empty() && stats[0].nonFinite + stats[1].nonFinite == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Exceptions stop here: a failed allocation is an error like any other.
  try {
    // Catching the exception unwinds the stack, so the destructors of run()'s objects do their
    // work, which an uncaught exception does not guarantee.
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "halverd-render: out of memory\n");
    return 1;
  }
}
