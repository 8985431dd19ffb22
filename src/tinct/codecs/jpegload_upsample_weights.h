#pragma once
// The frequency-domain upsampling's weights, shared by its SSE2 and AVX2 forms: the odd
// input frequencies 1, 3, 5, 7 for output k, 10 fractional bits.
#include <cstdint>

namespace tinct::codecs {

inline constexpr int16_t kJpegOddWeight[4][4] = {
    {928, -325, 218, -184}, {426, 810, -360, 284}, {-75, 526, 787, -383}, {23, -99, 502, 887}};

}  // namespace tinct::codecs
