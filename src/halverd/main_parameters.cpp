/*
 * Builds the plug-in's full parameter list, giving each entry its index, name, limits and default
 * through small helpers that pick the parameter's kind. The client finds entries by position and
 * files their values under the same number, so the pushes must follow the index order. Values stay
 * in the units shown to the user, and the processing code scales them at each chunk.
 */
#include "halverd/main_parameters.h"

#include <array>

#include "halverd/halverd_param.h"
#include "halverd/lfo.h"
#include "halverd/predelay_parameter.h"
#include "halverd/rooms.h"
#include "vexel/core/object.h"

namespace halverd {

using vexel::createObject;
using vexel::Vec;
using namespace vexel::client;

namespace {

// Filled at compile time from kRooms, so label r names room r and the chosen value serves directly
// as the room number in processRoom.
constexpr std::array<const char*, kRoomCount> kRoomAlgorithmLabels = [] {
  std::array<const char*, kRoomCount> labels{};
  for (int32_t r = 0; r < kRoomCount; ++r) labels[size_t(r)] = kRooms[r].label;
  return labels;
}();
// The order must match the cases in predelaySeconds, where 3/16 is the default branch. At 120 BPM
// the last three give 0.125, 0.25 and 0.375 s.
constexpr const char* kPredelayModeLabels[] = {"Auto", "Manual", "1/16", "1/8", "3/16"};
constexpr const char* kDelaySyncLabels[] = {"Free", "16/4", "12/4", "8/4", "6/4", "4/4",
                                            "3/4",  "5/8",  "2/4",  "3/8", "1/4"};

// The float kinds' limits are single-precision constants widened to 64 bits.
Parameter* linear(int32_t index, const char* name, const char* label, float lo, float hi, float def) {
  return createObject<LinearFloatParameter>(index, name, label, double(lo), double(hi), double(def));
}
// A logarithmic range needs a lower limit above zero; the smallest here is 0.05.
Parameter* logarithmic(int32_t index, const char* name, const char* label, float lo, float hi, float def) {
  return createObject<LogFloatParameter>(index, name, label, double(lo), double(hi), double(def));
}
// N comes from the table itself, so the label count can't drift from the labels.
template <size_t N>
Parameter* enumeration(int32_t index, const char* name, const char* const (&labels)[N], int32_t def) {
  return createObject<EnumParameter>(index, name, labels, N, def);
}
// A std::array doesn't bind to the array reference above, so the computed room labels need this
// overload.
template <size_t N>
Parameter* enumeration(int32_t index, const char* name, const std::array<const char*, N>& labels, int32_t def) {
  return createObject<EnumParameter>(index, name, labels.data(), N, def);
}
Parameter* toggle(int32_t index, const char* name, bool def) { return createObject<BoolParameter>(index, name, def); }

}  // namespace

Vec<Parameter*> buildHalverdParameters() {
  Vec<Parameter*> p;
  // With Global Amount at 100 and no LFO, -24 makes the far ratio 1, while 6 brings closeness to 0
  // and with it the pan's delay, spectral and level amounts.
  p.push(linear(kFar, "Far", "", -24, 6, 0));
  p.push(linear(kStereoWidth, "Stereo Width", "%", 0, 200, 100));
  p.push(linear(kTiltFilter, "Tilt Filter", "dB", -6, 6, 0));
  p.push(linear(kPan, "Pan", "deg", -90, 90, 0));
  p.push(linear(kPanDelay, "Pan > Delay", "%", 0, 200, 100));
  p.push(linear(kPanSpectral, "Pan > Spectral", "%", 0, 200, 100));
  p.push(enumeration(kLfoWave, "LFO Wave", kLFOWaveLabels, 0));
  // Default 9 is "4/4", one cycle per beat: 2 Hz at 120 BPM. LFO Freq counts only at index 0.
  p.push(enumeration(kLfoTempo, "LFO Tempo", kLFOTempoLabels, 9));
  p.push(linear(kLfoPhase, "LFO Phase", "deg", -180, 180, 0));
  p.push(logarithmic(kLfoFreq, "LFO Freq", "Hz", 0.05f, 10, 1));
  // At depth 0 modulatedPlacement skips the LFO reading that the depth would scale.
  p.push(linear(kLfoPan, "LFO > Pan", "%", -100, 100, 0));
  p.push(linear(kLfoFar, "LFO > Far", "%", -100, 100, 0));
  p.push(linear(kLfoGain, "LFO > Gain", "%", -100, 100, 0));
  p.push(linear(kLfoTilt, "LFO > Tilt", "%", -100, 100, 0));
  p.push(createObject<GainParameter>(kOutputLevel, "Output Level", 18.0, 0.0));
  // At 0 the placement and reverb mixes go to 0 and the width and gain blend to 1, whatever the
  // other settings.
  p.push(linear(kGlobalAmount, "Global Amount", "%", 0, 100, 100));
  p.push(toggle(kCheckMono, "Check Mono", false));
  p.push(linear(kPanLevel, "Pan > Level", "%", 0, 200, 100));
  p.push(toggle(kReverbEnable, "Reverb Enable", true));
  p.push(linear(kReverbLateMix, "Reverb Late Mix", "%", 0, 100, 0));
  p.push(logarithmic(kReverbDecay, "Reverb Decay", "%", 20, 500, 100));
  p.push(linear(kRoomTail, "Room Tail", "%", -100, 100, 0));
  p.push(logarithmic(kRoomSize, "Room Size", "%", 20, 150, 100));
  // Looked up by name, so the default doesn't depend on the room's place in kRooms.
  p.push(enumeration(kRoomAlgorithm, "Room Algorithm", kRoomAlgorithmLabels, roomNamed("Heaven")));
  p.push(linear(kFarWidth, "Far > Width", "%", 0, 200, 100));
  p.push(linear(kFarEarly, "Far > Early", "%", 0, 200, 100));
  p.push(linear(kFarLateMix, "Far > Late Mix", "%", 0, 200, 100));
  // In milliseconds, and read in Manual mode alone: 400 becomes 0.4 s.
  p.push(createObject<PredelayParameter>(kPredelayTime, "Predelay Time", 400.0f));
  p.push(enumeration(kPredelayMode, "Predelay Mode", kPredelayModeLabels, 0));
  p.push(linear(kRoomBass, "Room Bass", "%", -100, 100, 0));
  // The client's readers stop at Room Bass. A later parameter reaches the snapshot only if
  // kProcessedParamCount grows to cover it.
  p.push(toggle(kDelayEnable, "Delay Enable", false));
  p.push(linear(kDelayMix, "Delay Mix", "%", 0, 100, 50));
  p.push(enumeration(kDelaySync, "Delay Sync", kDelaySyncLabels, 6));
  p.push(logarithmic(kDelayTime, "Delay Time", "ms", 60, 1000, 100));
  // The default is the geometric middle of the range: the square root of 0.5 x 20 is about 3.1622.
  p.push(logarithmic(kFeedback, "Feedback", "s", 0.5f, 20, 3.1622f));
  p.push(logarithmic(kDelayLowCut, "Delay Low Cut", "Hz", 10, 1000, 10));
  p.push(logarithmic(kDelayHighCut, "Delay High Cut", "Hz", 500, 20000, 20000));
  p.push(linear(kDelayDiffusion, "Delay Diffusion", "%", 0, 100, 50));
  p.push(toggle(kCircuitBendRmulDry, "Circuit Bend RmulDry", false));
  p.push(toggle(kCircuitBendSwapLR, "Circuit Bend swapLR", false));
  p.push(toggle(kCircuitBendIDx80, "Circuit Bend IDx80", false));
  p.push(toggle(kCircuitBendR8, "Circuit Bend R/8", false));
  p.push(toggle(kCircuitBendNoPgPg, "Circuit Bend noPgPg", false));
  p.push(toggle(kCircuitBendD8, "Circuit Bend D/8", false));
  return p;
}

}  // namespace halverd
