/*
 * Converts lines and cubics into pixel coverage and feeds it to a blitter one row at a time. After
 * reset has set the clip, curves are flattened into lines, and each line is clipped: parts inside
 * become edges bucketed by their first row, parts beyond the left or right side become per-row
 * height deltas. The sweep in rasterize then keeps a list of active edges and adds their signed
 * areas to a row of cells, which the blitter consumes. It also empties the buckets and deltas it
 * used and recycles the edge blocks, so the next path starts from zeroed buffers.
 */
#include "vexel/canvas/rasterizer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vexel/canvas/composite.h"
#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"

namespace vexel::canvas {
namespace {

// Largest clip side in pixels: keeps every clip coordinate and its 24.40 form in range.
constexpr int32_t kMaxClipPixels = 1 << 22;
// Flattening depth at which a curve is taken as flat whatever the test says: 4^16 shrinks
// any error inside the 24.8 range far below a pixel, and infinities stop here too.
constexpr int kMaxFlattenDepth = 16;

size_t powerOfTwoAtLeast(size_t n) {
  size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

template <typename T>
void sizeAndZero(Vec<T>& v, size_t count) {
  v.resize(count);
  std::memset(static_cast<void*>(v.data()), 0, count * sizeof(T));
}

// Height at which the segment (xa, ya)-(xb, yb) crosses x = X; the product can exceed
// 64 bits for coordinates far outside the clip.
int32_t crossingY(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int64_t X) {
  // The ends must differ in x; lineTo calls this just for ends on different sides of a clip edge.
  // For (0, 0)-(512, 256) and X = 128 the result is 64.
  return int32_t(ya + int64_t(__int128(X - xa) * (yb - ya) / (xb - xa)));
}

}  // namespace

void Rasterizer::reset(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  x0 = std::clamp(x0, 0, kMaxClipPixels);
  y0 = std::clamp(y0, 0, kMaxClipPixels);
  // Using x0 as the lower bound turns an inverted rectangle into an empty one.
  x1 = std::clamp(x1, x0, kMaxClipPixels);
  y1 = std::clamp(y1, y0, kMaxClipPixels);
  clipX0_ = x0 * 256;
  clipY0_ = y0 * 256;
  clipX1_ = x1 * 256;
  clipY1_ = y1 * 256;

  // Leaves room for the spill cells right of the clip: x1 = 100 gives 103 | 63 = 127, hence 128
  // cells.
  sizeAndZero(cells_, powerOfTwoAtLeast(size_t((x1 + 3) | 63)));
  // One word covers 64 groups, or 256 columns. It needs no zeroing here because the sweep clears
  // the words it uses before each row.
  mask_.resize(powerOfTwoAtLeast(size_t(x1 >> 8) + 1));
  sizeAndZero(buckets_, powerOfTwoAtLeast(size_t(y1) + 1));
  // A run ending on the clip's bottom writes to rows y1 and y1 + 1, so two entries beyond the last
  // row are needed.
  sizeAndZero(leftDeltas_, powerOfTwoAtLeast(size_t((y1 + 2) | 63)));
  sizeAndZero(rightDeltas_, leftDeltas_.size());
  scratch_.resize(size_t(x1 + 3) * 4);

  // An inverted range means that nothing has been touched, and rasterize then skips its sweep.
  touchedMinY_ = clipY1_;
  touchedMaxY_ = clipY0_;
  startX24_8 = startY24_8 = currentX24_8 = currentY24_8 = 0;
  currentX = currentY = 0.0f;
  currentBlock_ = firstBlock_;
  // With no block yet, the maximum count forces the first allocateEdge to make one.
  edgesUsed_ = firstBlock_ ? 0 : UINT32_MAX;
}

RasterEdge* Rasterizer::allocateEdge() {
  if (edgesUsed_ >= EdgeBlock::kEdges) {
    // Blocks left from an earlier path are reused before new memory is taken. Blocks never move,
    // so the edges' next pointers stay valid as the chain grows.
    EdgeBlock* next = currentBlock_ ? currentBlock_->next : nullptr;
    if (!next) {
      next = static_cast<EdgeBlock*>(mallocOrDie(sizeof(EdgeBlock)));
      next->next = nullptr;
      if (currentBlock_) {
        currentBlock_->next = next;
      } else {
        firstBlock_ = next;
      }
    }
    currentBlock_ = next;
    edgesUsed_ = 0;
  }
  return &currentBlock_->edges[edgesUsed_++];
}

void Rasterizer::addEdge(int32_t xs, int32_t ys, int32_t xe, int32_t ye, int32_t winding) {
  if (ys >= ye) return;  // a piece cut at a crossing can lose all its height
  RasterEdge* edge = allocateEdge();
  int64_t dx = int64_t(xe) - xs;
  int64_t dy = int64_t(ye) - ys;
  edge->x24_40 = int64_t(xs) * (int64_t(1) << 32);
  // The slope is the 24.40 step in x for 1/256 of a row. With dx = 256 and dy = 512 it is 2^31,
  // which over 256 steps adds 2^39, half a pixel.
  edge->slope = saturateToInt64(double(dx) * 4294967296.0 / double(dy));
  // The sign carries the winding through the sweep, and the magnitude is height per width scaled
  // by 2^30. A vertical edge divides by 1 instead of 0; it stays in one column, where accumulate
  // doesn't use the magnitude.
  edge->inverseSlope = saturateToInt64(double(winding * dy) * 1073741824.0 / double(std::max<int64_t>(dx < 0 ? -dx : dx, 1)));
  edge->topY24_8 = ys;
  edge->bottomY24_8 = ye;
  RasterEdge*& bucket = buckets_[size_t(ys >> 8)];
  edge->next = bucket;
  bucket = edge;
}

// Records a vertical run as deltas whose running sum gives each row's covered height, 32768 for a
// full row. For ya = 64, yb = 256 and winding 1, row 0 gets 24576 and row 1 gets 8192 - 32768, so
// the sums are 24576 (three quarters) and then 0.
void Rasterizer::addRun(Vec<int32_t>& deltas, int32_t ya, int32_t yb, int32_t winding) {
  if (ya >= yb) return;
  auto add = [&](int32_t row, int32_t value) {
    deltas[size_t(row)] = int32_t(uint32_t(deltas[size_t(row)]) + uint32_t(value));
  };
  int32_t fa = ya & 255, fb = yb & 255;
  add(ya >> 8, winding * (32768 - 128 * fa));
  add((ya >> 8) + 1, winding * 128 * fa);
  add(yb >> 8, -winding * (32768 - 128 * fb));
  add((yb >> 8) + 1, -winding * 128 * fb);
}

void Rasterizer::lineTo(int32_t x24_8, int32_t y24_8) {
  int32_t xc = currentX24_8, yc = currentY24_8;
  // The current point moves before any early return, so the next segment starts in the right place
  // even if this one is horizontal or outside the clip.
  currentX24_8 = x24_8;
  currentY24_8 = y24_8;
  if (y24_8 == yc) return;
  int32_t winding = yc < y24_8 ? 1 : -1;
  int64_t xa = xc, ya = yc, xb = x24_8, yb = y24_8;
  // From here on the segment runs downward, and winding alone remembers its direction.
  if (winding < 0) {
    std::swap(xa, xb);
    std::swap(ya, yb);
  }
  if (yb <= clipY0_ || ya >= clipY1_) return;
  if (ya < clipY0_) {
    xa += int64_t(__int128(clipY0_ - ya) * (xb - xa) / (yb - ya));
    ya = clipY0_;
  }
  if (yb > clipY1_) {
    xb = xa + int64_t(__int128(clipY1_ - ya) * (xb - xa) / (yb - ya));
    yb = clipY1_;
  }
  // Segments wholly left or right of the clip widen the range too, because their runs also have to
  // be swept.
  touchedMinY_ = std::min(touchedMinY_, int32_t(ya));
  touchedMaxY_ = std::max(touchedMaxY_, int32_t(yb));

  enum Side { inside, left, right };
  auto side = [&](int64_t x) { return x < clipX0_ ? left : x > clipX1_ ? right : inside; };
  auto run = [&](Side s, int32_t from, int32_t to) {
    addRun(s == left ? leftDeltas_ : rightDeltas_, from, to, winding);
  };
  Side top = side(xa), bottom = side(xb);
  if (top == inside && bottom == inside) {
    addEdge(int32_t(xa), int32_t(ya), int32_t(xb), int32_t(yb), winding);
  } else if (top == bottom) {
    run(top, int32_t(ya), int32_t(yb));
  } else {
    // From the top: an outside part collapses onto its clip edge, the rest is an edge.
    int32_t edgeX = int32_t(xa), edgeY = int32_t(ya);
    if (top != inside) {
      edgeX = top == left ? clipX0_ : clipX1_;
      edgeY = crossingY(xa, ya, xb, yb, edgeX);
      run(top, int32_t(ya), edgeY);
    }
    if (bottom != inside) {
      int32_t X = bottom == left ? clipX0_ : clipX1_;
      // Computed from the uncut segment, so both crossings lie on the same line; edge and run
      // share Y, leaving no gap in height.
      int32_t Y = crossingY(xa, ya, xb, yb, X);
      addEdge(edgeX, edgeY, X, Y, winding);
      run(bottom, Y, int32_t(yb));
    } else {
      addEdge(edgeX, edgeY, int32_t(xb), int32_t(yb), winding);
    }
  }
}

void Rasterizer::cubicTo(float x1, float y1, float x2, float y2, float x3, float y3) {
  if (x1 == x2 && x2 == x3 && y1 == y2 && y2 == y3) return;
  float x0 = currentX, y0 = currentY;
  bool finite = std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1) &&
                std::isfinite(x2) && std::isfinite(y2) && std::isfinite(x3) && std::isfinite(y3);
  if (finite) {
    flatten(x0, y0, x1, y1, x2, y2, x3, y3, 0);
  } else {
    // Starting at the depth limit emits the end point at once, and flatten drops it if it can't be
    // converted.
    flatten(x3, y3, x3, y3, x3, y3, x3, y3, kMaxFlattenDepth);  // no shape to follow: go straight to the end
  }
  currentX = x3;
  currentY = y3;
}

void Rasterizer::flatten(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                         int depth) {
  float dx = x3 - x0, dy = y3 - y0;
  float q1 = std::fabs((y1 - y3) * dx - (x1 - x3) * dy);
  float q2 = std::fabs((x2 - x3) * dy - (y2 - y3) * dx);
  float chord2 = dx * dx + dy * dy;
  double q = double(q1) + double(q2);
  // q is the control points' summed distance from the chord times the chord length, so the curve
  // is flat once that sum is below about 0.7 pixel. With a chord of 10 and distances of 0.3 each,
  // 50 > 36 passes; with 0.4 each, 50 > 64 fails. Coinciding ends fail the strict test, so a loop
  // is split instead of vanishing.
  if (0.5 * double(chord2) > q * q || depth >= kMaxFlattenDepth) {
    int32_t x24_8, y24_8;
    if (toX24_8(x3, x24_8) && toX24_8(y3, y24_8)) lineTo(x24_8, y24_8);
    return;
  }
  float x01 = (x0 + x1) * 0.5f, y01 = (y0 + y1) * 0.5f;
  float x12 = (x1 + x2) * 0.5f, y12 = (y1 + y2) * 0.5f;
  float x23 = (x2 + x3) * 0.5f, y23 = (y2 + y3) * 0.5f;
  float x012 = (x01 + x12) * 0.5f, y012 = (y01 + y12) * 0.5f;
  float x123 = (x12 + x23) * 0.5f, y123 = (y12 + y23) * 0.5f;
  float xm = (x012 + x123) * 0.5f, ym = (y012 + y123) * 0.5f;
  // The halves meet at the curve's midpoint and must be emitted in this order, since lineTo
  // continues from the last point.
  flatten(x0, y0, x01, y01, x012, y012, xm, ym, depth + 1);
  flatten(xm, ym, x123, y123, x23, y23, x3, y3, depth + 1);
}

// Adds one edge's piece within a single row to the cells. Cells hold differences between
// neighbouring columns, so the amounts added sum to full, and columns further right see the
// piece's whole height.
void Rasterizer::accumulate(int64_t xFrom24_40, int64_t xTo24_40, int32_t signedHeight, int64_t inverseSlope) {
  int64_t lo = std::min(xFrom24_40, xTo24_40), hi = std::max(xFrom24_40, xTo24_40);
  int32_t pL = int32_t(lo >> 40), fL = int32_t((lo >> 32) & 255);
  int32_t pR = int32_t(hi >> 40), fR = int32_t((hi >> 32) & 255);
  int32_t full = 128 * signedHeight;  // a whole row's width of cover at this height
  if (pL == pR) {
    markColumn(pL);
    // Full cover times the mean share of the pixel right of the edge. A vertical edge at a
    // fraction of 64 with height 256 gives 384 * 256 >> 2 = 24576, and the next cell gets the
    // other 8192.
    int32_t F = ((512 - fL - fR) * signedHeight) >> 2;
    addCell(pL, F);
    addCell(pL + 1, full - F);
    return;
  }
  for (int32_t c = pL; c <= pR; c += 4) markColumn(c);
  // Areas in 1/32768 pixel are the high bits of products with the inverse slope (2^30).
  auto high32 = [](int64_t a, int64_t b) { return int32_t(wrappingMul(a, b) >> 32); };
  // The triangle in the first pixel. For an edge crossing two whole pixels in one row, the inverse
  // slope is 2^29 and G is 8192, a quarter pixel.
  int32_t G = high32(int64_t(256 - fL) * (256 - fL), inverseSlope);
  addCell(pL, G);
  int32_t prev = G;
  // A middle pixel's cover equals the edge's height at the pixel's centre, hence the extra 128. In
  // the same example the second pixel gets 24576, and the third cell brings the sum up to 32768.
  int64_t J = wrappingAdd(wrappingMul(inverseSlope, int64_t(256 - fL)), wrappingMul(inverseSlope, int64_t(128)));
  int64_t step = wrappingMul(inverseSlope, int64_t(256));
  for (int32_t p = pL + 1; p < pR; ++p) {
    int32_t v = int32_t(uint32_t(uint64_t(J) >> 23));
    addCell(p, wrappingSub(v, prev));
    prev = v;
    J = wrappingAdd(J, step);
  }
  int32_t H = high32(int64_t(fR) * fR, inverseSlope);
  // H is the corner the edge leaves uncovered in its last pixel. Taking the rest from full absorbs
  // earlier rounding, so no error carries on to the right.
  addCell(pR, wrappingSub(wrappingSub(full, prev), H));
  addCell(pR + 1, H);
}

void Rasterizer::rasterize(uint8_t* pixels, int64_t pitch, const Blitter& blitter, CompositeOp op) {
  if (uint32_t(op) > uint32_t(CompositeOp::darken)) fatalTrap("Rasterizer: composite op out of range");
  int32_t firstRow = touchedMinY_ >> 8;
  int32_t endRow = (touchedMaxY_ + 255) >> 8;
  if (firstRow < endRow) {
    int32_t xl = clipX0_ >> 8, xr = clipX1_ >> 8;
    int32_t xEnd = (xr + 3) & ~3;
    // The extra word takes in marks at column xEnd, and the mask's size limits it.
    size_t firstWord = size_t(xl >> 8), endWord = std::min(size_t(xEnd >> 8) + 1, mask_.size());
    int32_t L = 0, R = 0;
    RasterEdge* active = nullptr;
    RasterEdge** activeTail = &active;
    uint8_t* row = pixels + int64_t(firstRow) * pitch;
    for (int32_t e = firstRow; e < endRow; ++e) {
      std::fill(mask_.data() + firstWord, mask_.data() + endWord, 0);
      // The running sums turn the deltas into this row's cover from parts outside the clip. The
      // left sum enters at the first column and so affects the whole row.
      L = int32_t(uint32_t(L) + uint32_t(leftDeltas_[size_t(e)]));
      R = int32_t(uint32_t(R) + uint32_t(rightDeltas_[size_t(e)]));
      leftDeltas_[size_t(e)] = rightDeltas_[size_t(e)] = 0;
      addCell(xl, L);
      addCell(xr, R);

      RasterEdge*& bucket = buckets_[size_t(e)];
      if (bucket) {
        *activeTail = bucket;
        while (*activeTail) activeTail = &(*activeTail)->next;
        bucket = nullptr;
      }
      int32_t rowBottom = (e + 1) * 256;
      for (RasterEdge** link = &active; *link;) {
        RasterEdge* edge = *link;
        // An edge may start or end inside the row, so just the height it has here is counted.
        int32_t B = std::min(edge->bottomY24_8, rowBottom);
        int32_t h = B - edge->topY24_8;
        int32_t signedHeight = edge->inverseSlope < 0 ? -h : h;
        int64_t xNext = edge->x24_40 + int64_t(h) * edge->slope;
        accumulate(edge->x24_40, xNext, signedHeight, edge->inverseSlope);
        // The edge now starts at the next row's top; if it ends in this row, it is unlinked below.
        edge->x24_40 = xNext;
        edge->topY24_8 = B;
        if (edge->bottomY24_8 <= rowBottom) {
          *link = edge->next;
        } else {
          link = &edge->next;
        }
      }
      // The last edge may have just been unlinked, so the tail is found again before the next
      // bucket is appended.
      activeTail = &active;
      while (*activeTail) activeTail = &(*activeTail)->next;

      if (op == CompositeOp::sourceOver) {
        blitter.blit(blitter.paintData, row, cells_.data(), mask_.data(), xl, xr, e);
      } else {
        uint8_t* scratch = scratch_.data();
        // The blitter must start from transparent black, or the previous row's pixels would be
        // combined again.
        std::memset(scratch + size_t(xl) * 4, 0, size_t(xr - xl) * 4);
        blitter.blit(blitter.paintData, scratch, cells_.data(), mask_.data(), xl, xr, e);
        compositeRow(row, scratch, xl, xr, op);
      }
      // The blitter zeroes the cells below xEnd. When the clip's right side is a multiple of 4, R
      // was added at xEnd itself and would leak into the next row.
      cells_[size_t(xEnd)] = 0;
      row += pitch;
    }
  }
  // The runs' second entries may lie one row past the sweep.
  size_t from = size_t(std::max(firstRow, 0));
  for (size_t i = from; i < leftDeltas_.size() && i <= size_t(std::max(endRow, 0)) + 1; ++i) {
    leftDeltas_[i] = rightDeltas_[i] = 0;
  }
  if (size_t(endRow) < buckets_.size()) buckets_[size_t(endRow)] = nullptr;
  // The blocks are kept and their edges handed out again, so edges from this path must not be used
  // any more.
  currentBlock_ = firstBlock_;
  edgesUsed_ = firstBlock_ ? 0 : UINT32_MAX;
}

void Rasterizer::destroy() {
  scratch_.release();
  leftDeltas_.release();
  rightDeltas_.release();
  cells_.release();
  buckets_.release();
  mask_.release();
  for (EdgeBlock* block = firstBlock_; block;) {
    // The link has to be read before the block that holds it is freed.
    EdgeBlock* next = block->next;
    std::free(block);
    block = next;
  }
  firstBlock_ = currentBlock_ = nullptr;
  edgesUsed_ = UINT32_MAX;
}

}  // namespace vexel::canvas
