#pragma once
// Angular-gradient blitters: the colour follows the angle of (u, v), with 16-bit blending;
// paint data is a GradientPaint.
#include <cstdint>

#include "vexel/canvas/paint.h"

namespace vexel::canvas {

void blitAngularNonZero(void* paint, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0,
                      int32_t xClip1, int32_t y);
void blitAngularEvenOdd(void* paint, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0,
                      int32_t xClip1, int32_t y);

}  // namespace vexel::canvas
