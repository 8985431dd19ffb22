#pragma once
// Scanline polygon filler: segments in 24.8 fixed point are clipped, bucketed by their top
// row and swept row by row into cells of exact signed-area coverage (1/32768 pixel), which
// a blitter turns into pixels. Whatever lies left or right of the clip is collapsed onto
// the clip's vertical edges, so winding inside stays right.
#include <cmath>
#include <cstdint>

#include "vexel/canvas/paint.h"
#include "vexel/core/vec.h"

namespace vexel::canvas {

// Float pixels to 24.8: 256 x truncated toward zero and saturated. NaN has no position and
// is refused.
inline bool toX24_8(float pixels, int32_t& x24_8) {
  float scaled = 256.0f * pixels;
  if (std::isnan(scaled)) return false;
  constexpr float kLimit = 2147483648.0f;  // 2^31
  x24_8 = scaled >= kLimit ? INT32_MAX : scaled <= -kLimit ? INT32_MIN : int32_t(scaled);
  return true;
}

struct RasterEdge {
  int64_t x24_40;       // x at the edge's present top
  int64_t slope;        // change of x per 1/256 pixel of y, in 2^-40 pixel
  int64_t inverseSlope; // dy * 2^30 / max(|dx|, 1) in 24.8 units, signed by the winding
  int32_t topY24_8;     // advances as rows are consumed
  int32_t bottomY24_8;
  RasterEdge* next;
};

struct EdgeBlock {
  static constexpr uint32_t kEdges = 100;
  EdgeBlock* next;
  RasterEdge edges[kEdges];
};

class Rasterizer {
 public:
  constexpr Rasterizer() = default;
  Rasterizer(const Rasterizer&) = delete;
  Rasterizer& operator=(const Rasterizer&) = delete;
  ~Rasterizer() { destroy(); }

  // Empties the path and clips to the pixel rectangle [x0, x1) x [y0, y1); buffers grow to
  // fit and are zeroed where the sweep expects zeros. Negative corners are raised to 0 and
  // sizes are limited so that the clip fits 24.8.
  void reset(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  // Segment from the current point; the current point moves even when nothing is kept.
  void lineTo(int32_t x24_8, int32_t y24_8);
  // Cubic from the float current point, flattened into lineTo calls.
  void cubicTo(float x1, float y1, float x2, float y2, float x3, float y3);
  // Sweeps the touched rows into the target and consumes the path's edges and runs.
  void rasterize(uint8_t* pixels, int64_t pitch, const Blitter& blitter, CompositeOp op);
  RasterEdge* allocateEdge();
  void destroy();

  // The canvas keeps the sub-path start and both current points.
  int32_t startX24_8 = 0, startY24_8 = 0;
  int32_t currentX24_8 = 0, currentY24_8 = 0;
  float currentX = NAN, currentY = NAN;

  // Read by tests and benchmarks.
  int32_t clipX0() const { return clipX0_; }
  int32_t clipX1() const { return clipX1_; }
  size_t cellCount() const { return cells_.size(); }
  size_t maskWords() const { return mask_.size(); }
  size_t bucketCount() const { return buckets_.size(); }
  size_t deltaCount() const { return leftDeltas_.size(); }
  size_t scratchBytes() const { return scratch_.size(); }
  const int32_t* cells() const { return cells_.data(); }
  EdgeBlock* firstBlock() const { return firstBlock_; }
  const RasterEdge* bucket(int32_t row) const { return buckets_[size_t(row)]; }

 private:
  void addEdge(int32_t xs, int32_t ys, int32_t xe, int32_t ye, int32_t winding);
  void addRun(Vec<int32_t>& deltas, int32_t ya, int32_t yb, int32_t winding);
  void accumulate(int64_t xFrom24_40, int64_t xTo24_40, int32_t signedHeight, int64_t inverseSlope);
  void flatten(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
               int depth);
  void markColumn(int32_t column) { mask_[column >> 8] |= uint64_t(1) << ((column >> 2) & 63); }
  // Wrapping: only the low bits matter to even-odd, and a pathological pile of edges must
  // not be undefined. A non-zero value always marks its group, so that no constant run
  // of the blitter can pass over it and leave it behind for the next row.
  void addCell(int32_t column, int32_t value) {
    cells_[column] = int32_t(uint32_t(cells_[column]) + uint32_t(value));
    if (value != 0) markColumn(column);
  }

  EdgeBlock* firstBlock_ = nullptr;
  EdgeBlock* currentBlock_ = nullptr;
  uint32_t edgesUsed_ = UINT32_MAX;
  Vec<RasterEdge*> buckets_;
  Vec<int32_t> cells_;
  Vec<uint64_t> mask_;
  Vec<int32_t> leftDeltas_;
  Vec<int32_t> rightDeltas_;
  int32_t clipX0_ = 0, clipY0_ = 0, clipX1_ = 0, clipY1_ = 0;  // 24.8
  int32_t touchedMinY_ = 0, touchedMaxY_ = 0;                  // 24.8
  Vec<uint8_t> scratch_;
};

}  // namespace vexel::canvas
