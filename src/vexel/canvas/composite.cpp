/*
 * Merges a scratch row into the target, pixel by pixel, with the arithmetic of the chosen
 * operation. The scratch colours already carry their alpha and coverage, having been drawn over
 * transparent black, so add and subtract use them unscaled.
 */
#include "vexel/canvas/composite.h"

#include <algorithm>

#include "vexel/core/alloc.h"

namespace vexel::canvas {
namespace {

template <typename Combine>
void combineRow(uint8_t* target, const uint8_t* scratch, int32_t x0, int32_t x1, Combine combine) {
  for (int32_t x = x0; x < x1; ++x) {
    uint8_t* d = target + size_t(x) * 4;
    const uint8_t* s = scratch + size_t(x) * 4;
    for (int c = 0; c < 3; ++c) d[c] = uint8_t(combine(d[c], s[c], s[3]));
    d[3] = 255;
  }
}

}  // namespace

void compositeRow(uint8_t* target, const uint8_t* scratch, int32_t x0, int32_t x1, CompositeOp op) {
  switch (op) {
    case CompositeOp::add:
      combineRow(target, scratch, x0, x1, [](int d, int s, int) { return std::min(255, d + s); });
      return;
    case CompositeOp::subtract:
      combineRow(target, scratch, x0, x1, [](int d, int s, int) { return std::max(0, d - s); });
      return;
    case CompositeOp::lighten:
      // The target is split by the scratch alpha and just the covered share competes with s: d =
      // 200, s = 60, sA = 128 gives max(60, 100) + 99 = 199, where darken gives 60 + 99 = 159.
      combineRow(target, scratch, x0, x1, [](int d, int s, int sA) {
        return std::min(255, std::max(s, (d * sA) >> 8) + ((d * (255 - sA)) >> 8));
      });
      return;
    case CompositeOp::darken:
      combineRow(target, scratch, x0, x1, [](int d, int s, int sA) {
        return std::min(255, std::min(s, (d * sA) >> 8) + ((d * (255 - sA)) >> 8));
      });
      return;
    case CompositeOp::sourceOver:
      break;
  }
  fatalTrap("compositeRow: not a combining operation");
}

}  // namespace vexel::canvas
