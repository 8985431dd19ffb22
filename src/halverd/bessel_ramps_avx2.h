#pragma once
// The Bessel ramps' steps on a constant input, four lanes in one AVX2 register; each lane's
// operations and their order those of the SSE2 pairs, so the bits are too.
#include <cstdint>

namespace halverd {

// Frames from .. frames - 1 of y = input - a1 y1 - a2 y2 (input the lanes' constant input
// terms), each output stored as a 32-bit float to out[lane][frame]; y1 and y2 advance.
void rampStepsAvx2(const double input[4], const double a1[4], const double a2[4], double y1[4], double y2[4],
                   float* const out[4], int32_t from, int32_t frames);

}  // namespace halverd
