#pragma once
// The parameter indices in declaration order. The editor binds its controls by them
// and every preset and state chunk carries one normalized value per index, in this order.
#include <cstdint>

namespace halverd {

enum HalverdParam : int32_t {
  kFar = 0,
  kStereoWidth,
  kTiltFilter,
  kPan,
  kPanDelay,
  kPanSpectral,
  kLfoWave,
  kLfoTempo,
  kLfoPhase,
  kLfoFreq,
  kLfoPan,
  kLfoFar,
  kLfoGain,
  kLfoTilt,
  kOutputLevel,
  kGlobalAmount,
  kCheckMono,
  kPanLevel,
  kReverbEnable,
  kReverbLateMix,
  kReverbDecay,
  kRoomTail,
  kRoomSize,
  kRoomAlgorithm,
  kFarWidth,
  kFarEarly,
  kFarLateMix,
  kPredelayTime,
  kPredelayMode,
  kRoomBass,
  kDelayEnable,
  kDelayMix,
  kDelaySync,
  kDelayTime,
  kFeedback,
  kDelayLowCut,
  kDelayHighCut,
  kDelayDiffusion,
  kCircuitBendRmulDry,
  kCircuitBendSwapLR,
  kCircuitBendIDx80,
  kCircuitBendR8,
  kCircuitBendNoPgPg,
  kCircuitBendD8,
  kParamCount
};
static_assert(kParamCount == 44);

enum PredelayMode : int32_t { kPredelayAuto = 0, kPredelayManual, kPredelaySixteenth, kPredelayEighth, kPredelayThreeSixteenths };

}  // namespace halverd
