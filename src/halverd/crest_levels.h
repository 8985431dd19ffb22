#pragma once
// The level in dB the input diffuser's crest follower takes of each sample,
// kLnToDb ln(|x| + kSilenceFloor): several samples at a time where every sum is finite,
// each the scalar form's bits.
#include <cmath>
#include <cstdint>

#include "tolvar/dsp/ieeemath.h"

namespace halverd {

constexpr float kSilenceFloor = 0.0002f;  // keeps log finite, about -74 dB
constexpr float kLnToDb = 8.685889f;      // 20 / ln 10

// One sample's level, the scalar form.
inline float crestLevel(float x) { return kLnToDb * tolvar::dsp::ieee::log(std::fabs(x) + kSilenceFloor); }

void crestLevels(const float* input, float* level, int32_t frames);

// The kernels, for tests that hold both to the scalar bits: two samples a register, and four.
void crestLevelsSse2(const float* input, float* level, int32_t frames);
void crestLevelsAvx2(const float* input, float* level, int32_t frames);

}  // namespace halverd
