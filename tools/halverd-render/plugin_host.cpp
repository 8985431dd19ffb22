/*
 * Loads the plug-in library, creates one instance against a simulated host, and offers its
 * parameters, presets and rendering to the program. Much of what it knows comes from the plug-in's
 * display texts: ranges, choices and units are found by setting a parameter, reading its text and
 * restoring it. open() must succeed before the other calls that reach the plug-in, and the
 * parameter list it builds is what setFromText() relies on.
 */
#include "plugin_host.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "names.h"
#include "vexel/flp/types.h"

namespace halverd::render {

using namespace vexel::flp;

namespace {

std::string trim(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A controller value of 1 on the host the simulator plays (2^30 steps).
constexpr int32_t kControllerFullScale = 1 << 30;

// Plain values travel as the bit pattern of a float in an integer argument: 1.0f becomes
// 1065353216, not 1.
int32_t floatBits(float f) {
  int32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

}  // namespace

std::string stripLabel(const std::string& valueText) {
  // Value texts are "<value> <label>"; enumeration labels may contain spaces, so only a
  // trailing unit after a number is removed.
  char* end = nullptr;
  // "12.5 ms" gives "12.5" and "-inf dB" gives "-inf"; "cave" has no number in front and comes
  // back whole.
  std::strtod(valueText.c_str(), &end);
  if (end && end != valueText.c_str()) return valueText.substr(0, size_t(end - valueText.c_str()));
  return valueText;
}

PluginHost::~PluginHost() {
  // The instance must go first, while the library holding its code is still loaded and host_ still
  // exists.
  if (plug_) plug_.destroy();
  if (library_) vexel::platform::closeLibrary(library_);
}

// A failure part way leaves library_ set, and the destructor closes it.
bool PluginHost::open(const std::string& libraryPath, std::string& error) {
  library_ = vexel::platform::openLibrary(libraryPath.c_str());
  if (!library_) {
    char reason[512];
    vexel::platform::libraryError(reason, sizeof reason);
    error = "cannot load the plug-in library '" + libraryPath + "'" + (reason[0] ? std::string(": ") + reason : "");
    return false;
  }
  auto entry = reinterpret_cast<flsim::CreateEntry>(vexel::platform::librarySymbol(library_, "CreatePlugInstance"));
  if (!entry) {
    error = "'" + libraryPath + "' does not export CreatePlugInstance";
    return false;
  }
  host_ = std::make_unique<flsim::SimHost>();
  plug_ = flsim::Plug::create(entry, host_->object(), flsim::SimHost::kTag, createFaults_);
  if (!plug_) {
    error = "the plug-in refused to be created";
    return false;
  }
  plug_.dispatch(kMsgProcessStart);
  // Until a preset is selected every parameter holds its own default.
  for (int32_t i = 0; i < parameterCount(); ++i)
    parameters_.push_back({i, textOf(kNameParameter, i), plug_.dispatch(kMsgIsDiscrete, i) != 0, valueText(i)});
  return true;
}

int32_t PluginHost::parameterCount() const { return int32_t(plug_.object()->info->parameterCount); }

std::string PluginHost::textOf(int32_t section, int32_t index) {
  // The buffer starts zeroed, so a call that writes nothing yields an empty text; presetNames()
  // takes that as the end of the list.
  char buffer[kNameTextBufferSize] = {};
  plug_.getNameText(section, index, buffer);
  buffer[kNameTextBufferSize - 1] = 0;
  return buffer;
}

int32_t PluginHost::exchange(int32_t index, int32_t value, int32_t flags) {
  return plug_.exchangeParameter(index, value, flags);
}

std::vector<std::string> PluginHost::presetNames() {
  std::vector<std::string> names;
  for (int32_t i = 0;; ++i) {
    std::string name = textOf(kNamePreset, i);
    if (name.empty()) break;
    names.push_back(name);
  }
  return names;
}

std::string PluginHost::valueText(int32_t index) { return textOf(kNameValue, index); }

bool PluginHost::setFromText(int32_t index, const std::string& text, std::string& error) {
  const ParameterInfo& p = parameters_[size_t(index)];
  if (!p.discrete) {
    const std::string unit = unitOf(index);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    const std::string rest = trim(end ? end : "");
    // For a parameter in ms, "20", "20 ms" and "20MS" pass, while "20 s" and "fast" are refused.
    if (end == text.c_str() || std::isnan(v) || (!rest.empty() && lowerCase(rest) != lowerCase(unit))) {
      error = "'" + text + "' is not a value of \"" + p.name + "\" (a number" + (unit.empty() ? "" : " in " + unit) + ")";
      return false;
    }
    const std::pair<std::string, std::string> range = rangeTexts(index);
    const double lo = std::strtod(range.first.c_str(), nullptr), hi = std::strtod(range.second.c_str(), nullptr);
    if (v < lo || v > hi) {
      error = "\"" + p.name + "\" takes values from " + stripLabel(range.first) + " to " + stripLabel(range.second) +
              (unit.empty() ? "" : " " + unit) + ", not " + text;
      return false;
    }
    // The plug-in takes no infinite plain value; such an end of the range is the end of
    // the controller's scale.
    if (std::isinf(v)) {
      // In a range from "-inf dB" to "12 dB", "-inf" becomes controller value 0. An infinity
      // outside the range was refused above.
      exchange(index, v == lo ? 0 : kControllerFullScale, kExchangeSet | kExchangeFromController);
    } else {
      exchange(index, floatBits(float(v)), kExchangeSet);
    }
    return true;
  }
  // Choice lists take their value texts exactly (ignoring case): a number names a value
  // only where it is the value's whole text.
  const std::vector<std::string> values = choiceTexts(index);
  // The position in the list is also the value to store, because choiceTexts() walks the values
  // from 0.
  int32_t r = findName(values, text);
  // The extra words apply only to a no/yes pair, where 0 is "no" and 1 is "yes".
  if (r < 0 && isSwitch(values)) {
    const std::string t = lowerCase(text);
    if (t == "on" || t == "true") r = 1;
    if (t == "off" || t == "false") r = 0;
  }
  if (r >= 0) {
    exchange(index, r, kExchangeSet);
    return true;
  }
  error = "'" + text + "' is not a value of \"" + p.name + "\"" + suggestion(values, text) + " It takes:";
  for (const std::string& v : values) error += " \"" + v + "\"";
  return false;
}

std::vector<std::string> PluginHost::choiceTexts(int32_t index) {
  // Walk the values from 0 until the texts stop changing.
  const int32_t saved = exchange(index, 0, kExchangeGet);
  std::vector<std::string> texts;
  // With choices a, b and c, value 3 still showing "c" ends the walk at three texts. The bound
  // stops it when the texts never repeat.
  for (int32_t r = 0; r < 4096; ++r) {
    exchange(index, r, kExchangeSet);
    std::string shown = valueText(index);
    if (r > 0 && shown == texts.back()) break;
    texts.push_back(shown);
  }
  // The walk has changed the parameter, so the value saved at the start must go back.
  exchange(index, saved, kExchangeSet);
  return texts;
}

bool PluginHost::isSwitch(const std::vector<std::string>& choiceTexts) {
  return choiceTexts.size() == 2 && choiceTexts[0] == "no" && choiceTexts[1] == "yes";
}

std::string PluginHost::unitOf(int32_t index) {
  const std::string shown = valueText(index);
  return trim(shown.substr(stripLabel(shown).size()));
}

int32_t PluginHost::latencySamples() const {
  // The host records the plug-in's calls, and the latest report counts; without one the latency is
  // 0.
  std::vector<flsim::HostCall> calls = host_->callsWithOpcode(kHostLatency);
  return calls.empty() ? 0 : int32_t(calls.back().value);
}

std::pair<std::string, std::string> PluginHost::rangeTexts(int32_t index) {
  const int32_t saved = exchange(index, 0, kExchangeGet);
  exchange(index, 0, kExchangeSet | kExchangeFromController);
  std::string lo = valueText(index);
  exchange(index, kControllerFullScale, kExchangeSet | kExchangeFromController);
  std::string hi = valueText(index);
  // saved was read without the controller flag, so it is restored without it too.
  exchange(index, saved, kExchangeSet);
  return {lo, hi};
}

void PluginHost::selectPreset(int32_t index) { plug_.dispatch(kMsgSelectPreset, index); }

void PluginHost::prepare(double sampleRate, int32_t blockSize) {
  plug_.dispatch(kMsgBlockSize, 0, blockSize);
  // The rate is passed as a whole number of Hz.
  plug_.dispatch(kMsgSampleRate, 0, intptr_t(sampleRate));
}

void PluginHost::play(double tempoBpm) {
  plug_.handleEvent(kEventTempo, floatBits(float(tempoBpm)));
  plug_.dispatch(kMsgPlaying, 0, 1);
}

void PluginHost::render(const float* interleavedIn, float* interleavedOut, int32_t frames) {
  plug_.renderEffect(interleavedIn, interleavedOut, frames);
}

std::vector<std::string> PluginHost::faults() const {
  std::vector<std::string> all = createFaults_;
  all.insert(all.end(), plug_.fpFaults.begin(), plug_.fpFaults.end());
  // host_ is still null if open() failed before creating it.
  if (host_) {
    std::vector<std::string> hostFaults = host_->faults();
    all.insert(all.end(), hostFaults.begin(), hostFaults.end());
  }
  return all;
}

}  // namespace halverd::render
