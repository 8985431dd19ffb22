#pragma once
// Solid-colour blitters; paint data is a ColorPaint.
#include <cstdint>

#include "vexel/canvas/paint.h"

namespace vexel::canvas {

void blitColorNonZero(void* paint, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0,
                      int32_t xClip1, int32_t y);
void blitColorEvenOdd(void* paint, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0,
                      int32_t xClip1, int32_t y);

}  // namespace vexel::canvas
