#pragma once
// The level in dB the input diffuser's crest follower takes of each sample,
// kLnToDb ln(|x| + kSilenceFloor): several samples at a time where every sum is finite,
// each the scalar form's bits.
#include <cstdint>

namespace halverd {

constexpr float kSilenceFloor = 0.0002f;  // keeps log finite, about -74 dB
constexpr float kLnToDb = 8.685889f;      // 20 / ln 10

void crestLevels(const float* input, float* level, int32_t frames);

// The kernels, for tests that hold both to the scalar bits: two samples a register, and four.
void crestLevelsSse2(const float* input, float* level, int32_t frames);
void crestLevelsAvx2(const float* input, float* level, int32_t frames);

}  // namespace halverd
