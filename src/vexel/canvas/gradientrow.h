#pragma once
// What the gradient blitters share: the row's lookup table and the u, v lanes of a group
// of four columns, stepped incrementally in float as the walk advances.
#include <algorithm>
#include <cstdint>

#include "vexel/canvas/blitrow.h"
#include "vexel/canvas/gradient.h"
#include "vexel/canvas/paint.h"
#include "vexel/core/convert.h"

namespace vexel::canvas {

struct GradientLanes {
  const uint32_t* table;
  int32_t length;
  float u[4], v[4];
  float stepU, stepV;  // one group of four columns

  GradientLanes(const GradientPaint& paint, int32_t xFirstGroup, int32_t y) {
    GradientTable t = paint.gradient->lookupTable();
    table = t.colors;
    length = t.length;
    float dx = float(xFirstGroup) - paint.x0, dy = float(y) - paint.y0;
    float uRow = paint.A * dx + paint.B * dy;
    float vRow = paint.C * dx + paint.D * dy;
    for (int i = 0; i < 4; ++i) {
      u[i] = uRow + float(i) * paint.A;
      v[i] = vRow + float(i) * paint.C;
    }
    stepU = 4.0f * paint.A;
    stepV = 4.0f * paint.C;
  }
  void advance() {
    for (int i = 0; i < 4; ++i) {
      u[i] += stepU;
      v[i] += stepV;
    }
  }
  void skip(int32_t groups) {
    float du = stepU * float(groups), dv = stepV * float(groups);
    for (int i = 0; i < 4; ++i) {
      u[i] += du;
      v[i] += dv;
    }
  }
  // Truncates toward zero; negative and NaN positions take the first entry, positions past
  // the table the last.
  uint32_t colorAt(float position) const {
    return table[std::clamp(saturateToInt32(position), 0, length - 1)];
  }
};

// Straight-alpha blend of the linear and elliptical families, 8-bit arithmetic.
inline void blendGradient8(uint8_t* d, uint32_t color, uint32_t coverage16) {
  uint32_t eA = (coverage16 * ((color >> 24) * 257)) >> 16;
  for (int c = 0; c < 4; ++c) {
    uint32_t s = (color >> (8 * c)) & 255;
    int32_t out = int32_t(d[c]) + int32_t((s * eA) >> 16) - int32_t((d[c] * eA) >> 16);
    d[c] = uint8_t(std::clamp(out, 0, 255));
  }
}

// Painter of the linear and elliptical families; Index maps the lanes to a colour.
template <typename Coverage, typename Index>
struct Gradient8Painter {
  GradientLanes lanes;
  uint8_t* row;
  int32_t clip0, clip1;

  void drawGroup(int32_t x, const uint32_t coverage16[4]) {
    for (int i = 0; i < 4; ++i) {
      int32_t px = x + i;
      if (px >= clip0 && px < clip1) blendGradient8(row + size_t(px) * 4, Index::color(lanes, i), coverage16[i]);
    }
    lanes.advance();
  }
  void changedGroup(int32_t x, const int32_t k[4]) {
    uint32_t coverage16[4] = {uint32_t(2 * k[0]), uint32_t(2 * k[1]), uint32_t(2 * k[2]), uint32_t(2 * k[3])};
    drawGroup(x, coverage16);
  }
  void constantRun(int32_t x, int32_t groups, int32_t accumulated) {
    uint32_t coverage = Coverage::run16(accumulated);
    if (coverage == 0) {
      lanes.skip(groups);
      return;
    }
    uint32_t coverage16[4] = {coverage, coverage, coverage, coverage};
    for (int32_t g = 0; g < groups; ++g) drawGroup(x + 4 * g, coverage16);
  }
};

template <typename Coverage, typename Index>
void blitGradient8(void* paint, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0, int32_t xClip1,
                   int32_t y) {
  Gradient8Painter<Coverage, Index> painter{
      GradientLanes(*static_cast<const GradientPaint*>(paint), xClip0 & ~3, y), row, xClip0, xClip1};
  walkRow<Coverage>(painter, cells, mask, xClip0, xClip1);
}

}  // namespace vexel::canvas
