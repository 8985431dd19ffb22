/*
 * Paints gradient rows by using u directly as the table position, through the shared 8-bit
 * gradient painter, once for each fill rule. The v lanes are stepped along but not read, and u =
 * 10.7 selects entry 10.
 */
#include "vexel/canvas/linearblit.h"

#include "vexel/canvas/gradientrow.h"

namespace vexel::canvas {
namespace {

struct LinearIndex {
  static uint32_t color(const GradientLanes& lanes, int i) { return lanes.colorAt(lanes.u[i]); }
};

}  // namespace

void blitLinearNonZero(void* paint, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0,
                       int32_t xClip1, int32_t y) {
  blitGradient8<NonZeroCoverage, LinearIndex>(paint, row, cells, mask, xClip0, xClip1, y);
}

void blitLinearEvenOdd(void* paint, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0,
                       int32_t xClip1, int32_t y) {
  blitGradient8<EvenOddCoverage, LinearIndex>(paint, row, cells, mask, xClip0, xClip1, y);
}

}  // namespace vexel::canvas
