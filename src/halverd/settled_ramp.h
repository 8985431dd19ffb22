#pragma once
// A smoother's ramp toward a held value: once a step leaves every section's history
// with the same bits, each later step repeats it, so the rest of the block is one value.
#include <bit>
#include <cstdint>

#include "tolvar/dsp/iir.h"

namespace halverd {

inline bool sameBits(const tolvar::dsp::BiquadHistory& a, const tolvar::dsp::BiquadHistory& b) {
  return std::bit_cast<uint64_t>(a.x1) == std::bit_cast<uint64_t>(b.x1) &&
         std::bit_cast<uint64_t>(a.x2) == std::bit_cast<uint64_t>(b.x2) &&
         std::bit_cast<uint64_t>(a.y1) == std::bit_cast<uint64_t>(b.y1) &&
         std::bit_cast<uint64_t>(a.y2) == std::bit_cast<uint64_t>(b.y2);
}

// The outputs of smoother.processConstant(value, out, frames), the same bits and the
// same state after.
inline void rampConstant(tolvar::dsp::BiquadCascade& smoother, float value, float* out, int32_t frames) {
  if (frames < 2) {
    smoother.processConstant(value, out, frames);
    return;
  }
  tolvar::dsp::BiquadHistory before[tolvar::dsp::kMaxBiquadSections];
  const int32_t sections = smoother.sectionCount();
  for (int32_t s = 0; s < sections; ++s) before[s] = smoother.history(s);
  smoother.processConstant(value, out, 1);
  bool settled = true;
  for (int32_t s = 0; s < sections; ++s) settled = settled && sameBits(before[s], smoother.history(s));
  if (!settled) {
    smoother.processConstant(value, out + 1, frames - 1);
    return;
  }
  for (int32_t i = 1; i < frames; ++i) out[i] = out[0];
}

}  // namespace halverd
