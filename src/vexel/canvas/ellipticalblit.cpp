/*
 * Paints gradient rows whose colour depends on the distance from the gradient's origin, by
 * plugging an index rule into the shared 8-bit gradient painter, once for each fill rule.
 */
#include "vexel/canvas/ellipticalblit.h"

#include <cmath>

#include "vexel/canvas/gradientrow.h"

namespace vexel::canvas {
namespace {

struct EllipticalIndex {
  static uint32_t color(const GradientLanes& lanes, int i) {
    // Since u and v are measured in table entries, their length is itself the table position: u =
    // 12, v = 16 selects entry 20.
    return lanes.colorAt(std::sqrt(lanes.u[i] * lanes.u[i] + lanes.v[i] * lanes.v[i]));
  }
};

}  // namespace

void blitEllipticalNonZero(void* paint, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0,
                           int32_t xClip1, int32_t y) {
  blitGradient8<NonZeroCoverage, EllipticalIndex>(paint, row, cells, mask, xClip0, xClip1, y);
}

void blitEllipticalEvenOdd(void* paint, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0,
                           int32_t xClip1, int32_t y) {
  blitGradient8<EvenOddCoverage, EllipticalIndex>(paint, row, cells, mask, xClip0, xClip1, y);
}

}  // namespace vexel::canvas
