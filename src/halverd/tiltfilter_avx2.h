#pragma once
// The tilt's filter on four channels in one AVX2 register, each channel's operations and
// their order those of the SSE2 lanes, so the bits are too.
#include <cstdint>

namespace halverd {

// channels and lowPass: four each (main left, right, late left, right); lowGain and
// highGain: the block's per-sample gain offsets; a and b the input and feedback
// coefficients. An overflowed state is left at +0.
void tiltFourAvx2(float* const channels[4], double* const lowPass[4], const double* lowGain, const double* highGain,
                  double a, double b, int32_t frames);

}  // namespace halverd
