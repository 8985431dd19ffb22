/*
 * Paints one row of a filled shape with a gradient that follows the angle around a centre. The two
 * entry points choose the winding rule, and walkRow then feeds the painter groups of four columns
 * or runs of constant coverage. For each pixel the painter turns the lane's (u, v) into a colour
 * table index and blends that colour into the row. The lanes step group by group, so a group that
 * draws nothing must still move them on.
 */
#include "vexel/canvas/angularblit.h"

#include <cmath>
#include <cstring>

#include "vexel/canvas/gradientrow.h"

namespace vexel::canvas {
namespace {

// Changed groups keep a negative winding one step short of full coverage.
struct AngularNonZeroCoverage : NonZeroCoverage {
  static int32_t changed(int32_t a) {
    // For example 100 stays 100 while -100 gives 99. The inherited run still calls the base
    // class's changed, so constant runs do not lose this step.
    int64_t k = a >= 0 ? int64_t(a) : -int64_t(a) - 1;
    return int32_t(std::min<int64_t>(k, 32767));
  }
};

// Fraction of a turn from +u toward +v in [0, 1), from a cubic fit of the angle of the
// diamond ratio; it stays below 1 - 0.0007, so the index stays inside the table.
int32_t angularIndex(float u, float v, int32_t length) {
  // The ratio is 1 on the u axis, 0 on a diagonal and -1 on the v axis. The 0.001 floor avoids
  // dividing zero by zero at the centre.
  float r = (std::fabs(u) - std::fabs(v)) / std::max(std::fabs(u) + std::fabs(v), 0.001f);
  float turn = r * -0.15476136f + 0.125f + (0.03054949f * r) * (r * r);
  // The fit covers one quadrant, and the signs place it in the turn: for u = -1, v = 1 the 0.125
  // becomes -0.125 and then 0.375; for u = 1, v = -1 it ends at 0.875.
  if (std::signbit(u) != std::signbit(v)) turn = -turn;
  if (std::signbit(u)) turn += 0.5f;
  if (turn < 0.0f) turn += 1.0f;
  return std::clamp(saturateToInt32(turn * float(length)), 0, length - 1);
}

// 16-bit blend: channels widened by 257 before the effective alpha applies.
void blendAngular(uint8_t* d, uint32_t color, uint32_t coverage16) {
  // Both factors are at most 65535, so their product still fits in 32 bits.
  uint32_t eA = (coverage16 * ((color >> 24) * 257)) >> 16;
  for (int c = 0; c < 4; ++c) {
    uint32_t s = ((color >> (8 * c)) & 255) * 257, t = d[c] * 257u;
    d[c] = uint8_t((t + ((s * eA) >> 16) - ((t * eA) >> 16)) >> 8);
  }
}

template <typename Coverage>
struct AngularPainter {
  GradientLanes lanes;
  const Gradient& gradient;
  uint8_t* row;
  int32_t clip0, clip1;

  uint32_t colorAt(int i) const { return lanes.table[angularIndex(lanes.u[i], lanes.v[i], lanes.length)]; }

  void changedGroup(int32_t x, const int32_t k[4]) {
    for (int i = 0; i < 4; ++i) {
      int32_t px = x + i;
      if (px >= clip0 && px < clip1) blendAngular(row + size_t(px) * 4, colorAt(i), uint32_t(2 * k[i]));
    }
    // Advances even when the clip dropped some of the pixels, or the next group would take this
    // one's colours.
    lanes.advance();
  }

  void constantRun(int32_t x, int32_t groups, int32_t accumulated) {
    int32_t k = Coverage::run(accumulated);
    if (k < 128) {  // below 1/256 of a pixel
      lanes.skip(groups);
      return;
    }
    // At nearly full coverage an opaque gradient replaces the pixel, so the blend is left out.
    bool store = k >= 32641 && gradient.isOpaque();
    uint32_t coverage16 = Coverage::run16(accumulated);
    for (int32_t g = 0; g < groups; ++g) {
      for (int i = 0; i < 4; ++i) {
        int32_t px = x + 4 * g + i;
        if (px < clip0 || px >= clip1) continue;
        uint32_t color = colorAt(i);
        if (store) {
          std::memcpy(row + size_t(px) * 4, &color, 4);
        } else {
          blendAngular(row + size_t(px) * 4, color, coverage16);
        }
      }
      lanes.advance();
    }
  }
};

template <typename Coverage>
void blitAngular(void* paintData, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0,
                 int32_t xClip1, int32_t y) {
  const GradientPaint& paint = *static_cast<const GradientPaint*>(paintData);
  // The lanes start at the group boundary where walkRow starts, not at the clip: a clip from
  // column 6 begins with the group at column 4.
  AngularPainter<Coverage> painter{GradientLanes(paint, xClip0 & ~3, y), *paint.gradient, row, xClip0, xClip1};
  walkRow<Coverage>(painter, cells, mask, xClip0, xClip1);
}

}  // namespace

void blitAngularNonZero(void* paint, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0,
                        int32_t xClip1, int32_t y) {
  blitAngular<AngularNonZeroCoverage>(paint, row, cells, mask, xClip0, xClip1, y);
}

void blitAngularEvenOdd(void* paint, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0,
                        int32_t xClip1, int32_t y) {
  blitAngular<EvenOddCoverage>(paint, row, cells, mask, xClip0, xClip1, y);
}

}  // namespace vexel::canvas
