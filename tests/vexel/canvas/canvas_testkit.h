#pragma once
// Shared by the canvas tests: a blit function that records the raw accumulated coverage of
// every pixel, and a winding-number supersampler of polygons as the reference.
#include <cstdint>
#include <vector>

#include "vexel/canvas/rasterizer.h"

namespace vexel::canvas::testing {

// Row points at int32 accumulated values; sums the cells of the groups the clip touches.
inline void captureCoverage(void*, uint8_t* row, int32_t* cells, const uint64_t*, int32_t xClip0, int32_t xClip1,
                            int32_t) {
  auto* out = reinterpret_cast<int32_t*>(row);
  uint32_t sum = 0;
  for (int32_t x = xClip0 & ~3; x < ((xClip1 + 3) & ~3); ++x) {
    sum += uint32_t(cells[x]);
    cells[x] = 0;
    if (x >= xClip0 && x < xClip1) out[x] = int32_t(sum);
  }
}

struct Coverage {
  int32_t width, height;
  std::vector<int32_t> values;

  Coverage(int32_t w, int32_t h) : width(w), height(h), values(size_t(w) * size_t(h), 0) {}
  void sweep(Rasterizer& r) {
    r.rasterize(reinterpret_cast<uint8_t*>(values.data()), int64_t(width) * 4, {nullptr, captureCoverage},
                CompositeOp::sourceOver);
  }
  int32_t at(int32_t x, int32_t y) const { return values[size_t(y) * size_t(width) + size_t(x)]; }
};

struct PointF {
  double x, y;
};

// Winding number of the closed polygon around (px, py): +1 for each downward crossing to
// the right of the point, as the rasterizer counts downward edges positive.
inline int windingAt(const std::vector<PointF>& polygon, double px, double py) {
  int winding = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    PointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    if ((a.y <= py) == (b.y <= py)) continue;
    double x = a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y);
    if (x > px) continue;  // the filled side lies right of a downward edge
    winding += b.y > a.y ? 1 : -1;
  }
  return winding;
}

// Mean winding over 16 x 16 samples of pixel (x, y).
inline double supersampledWinding(const std::vector<PointF>& polygon, int32_t x, int32_t y) {
  int total = 0;
  for (int sy = 0; sy < 16; ++sy)
    for (int sx = 0; sx < 16; ++sx) total += windingAt(polygon, x + (sx + 0.5) / 16, y + (sy + 0.5) / 16);
  return total / 256.0;
}

}  // namespace vexel::canvas::testing
