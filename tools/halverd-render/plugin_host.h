#pragma once
// The plug-in as the offline renderer drives it: through CreatePlugInstance, the
// message dispatcher, the name texts, the parameter exchange and the render entry,
// with the simulator's host object on the other side.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flsim/plug.h"
#include "flsim/simhost.h"
#include "vexel/core/platform.h"

namespace halverd::render {

struct ParameterInfo {
  int32_t index;
  std::string name;
  bool discrete;
  std::string defaultText;  // the value text of the parameter's own default
};

class PluginHost {
 public:
  ~PluginHost();
  // False with a sentence in error when the library cannot be loaded or refuses.
  bool open(const std::string& libraryPath, std::string& error);

  int32_t parameterCount() const;
  const std::vector<ParameterInfo>& parameters() const { return parameters_; }
  std::vector<std::string> presetNames();
  // The current value as the host shows it, with its label ("45.00 deg").
  std::string valueText(int32_t index);
  // Sets a parameter from its text in the parameter's own units (a number, an
  // enumeration label, yes/no); an infinite end of a range (-inf dB) selects that end.
  // False with a sentence when the text fits no value.
  bool setFromText(int32_t index, const std::string& text, std::string& error);
  // Every value text of a choice parameter in value order; restores the current value.
  std::vector<std::string> choiceTexts(int32_t index);
  // Whether a choice list is the plain switch "no", "yes".
  static bool isSwitch(const std::vector<std::string>& choiceTexts);
  // The unit a number parameter's value text carries ("%", "dB"; "" for none).
  std::string unitOf(int32_t index);
  // What the plug-in last reported to the host as its latency.
  int32_t latencySamples() const;
  // The value texts at both ends of the range; restores the current value.
  std::pair<std::string, std::string> rangeTexts(int32_t index);

  void selectPreset(int32_t index);
  void prepare(double sampleRate, int32_t blockSize);
  // The host's tempo, and its transport playing from position 0.
  void play(double tempoBpm);
  void render(const float* interleavedIn, float* interleavedOut, int32_t frames);
  // Floating-point faults and unexpected host calls seen so far.
  std::vector<std::string> faults() const;

 private:
  std::string textOf(int32_t section, int32_t index);
  int32_t exchange(int32_t index, int32_t value, int32_t flags);

  vexel::platform::Library* library_ = nullptr;
  std::unique_ptr<flsim::SimHost> host_;
  flsim::Plug plug_;
  std::vector<std::string> createFaults_;
  std::vector<ParameterInfo> parameters_;
};

// The text without its label, trimmed ("45.00 deg" -> "45.00").
std::string stripLabel(const std::string& valueText);

}  // namespace halverd::render
