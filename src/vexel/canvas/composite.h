#pragma once
// Composite operations other than source-over: a row the blitter drew over transparent
// black is combined into the target row.
#include <cstdint>

#include "vexel/canvas/paint.h"

namespace vexel::canvas {

// Combines the pixels [x0, x1) of scratch into target; alpha becomes 255. op is 1 to 4.
void compositeRow(uint8_t* target, const uint8_t* scratch, int32_t x0, int32_t x1, CompositeOp op);

}  // namespace vexel::canvas
