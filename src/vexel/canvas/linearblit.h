#pragma once
// Linear-gradient blitters: the colour follows u alone; paint data is a GradientPaint.
#include <cstdint>

#include "vexel/canvas/paint.h"

namespace vexel::canvas {

void blitLinearNonZero(void* paint, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0,
                      int32_t xClip1, int32_t y);
void blitLinearEvenOdd(void* paint, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0,
                      int32_t xClip1, int32_t y);

}  // namespace vexel::canvas
