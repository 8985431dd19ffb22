#include "vexel/graphics/draw.h"

#include <algorithm>
#include <cmath>

#include "vexel/core/convert.h"

namespace vexel::graphics {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
// Coordinates are clamped here before any conversion to an integer: far beyond every
// image, and small enough that one more pixel cannot overflow.
constexpr float kCoordinateLimit = 1073741824.0f;

float clampCoordinate(float v) { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit); }
int32_t floorToInt(float v) { return int32_t(std::floor(clampCoordinate(v))); }

bool allFinite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// The two targets differ only in pixel type, coverage resolution and blend.
struct RGBA8Target {
  using Pixel = RGBA8;
  static constexpr uint32_t kFull = 255;
  static uint32_t coverage(float c) { return coverageByte(c); }
};
struct L16Target {
  using Pixel = L16;
  static constexpr uint32_t kFull = 65535;
  static uint32_t coverage(float c) { return coverageWord(c); }
};

template <typename T>
void fillRectAlphaImpl(const ImageRef<typename T::Pixel>& target, int32_t x0, int32_t y0, int32_t x1,
                       int32_t y1, typename T::Pixel value, float alpha) {
  if (alpha == 0.0f || std::isnan(alpha)) return;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, target.width);
  y1 = std::min(y1, target.height);
  if (x0 >= x1 || y0 >= y1) return;
  if (alpha == 1.0f) {
    for (int32_t y = y0; y < y1; ++y) std::fill(target.row(y) + x0, target.row(y) + x1, value);
    return;
  }
  const uint32_t f = T::coverage(alpha);
  for (int32_t y = y0; y < y1; ++y) {
    typename T::Pixel* row = target.row(y);
    for (int32_t x = x0; x < x1; ++x) row[x] = blendCoverage(row[x], value, f);
  }
}

template <typename T>
void blendPixel(const ImageRef<typename T::Pixel>& target, int32_t x, int32_t y, typename T::Pixel value,
                float coverage) {
  if (x < 0 || y < 0 || x >= target.width || y >= target.height) return;
  target.at(x, y) = blendCoverage(target.at(x, y), value, T::coverage(coverage));
}

// A run of pixels along one edge [from, to) on row or column `at`; zero coverage is
// skipped and full coverage stored, which gives the pixels a blend would.
template <typename T>
void blendEdge(const ImageRef<typename T::Pixel>& target, bool horizontal, int32_t at, int32_t from, int32_t to,
               typename T::Pixel value, float coverage) {
  const uint32_t f = T::coverage(coverage);
  if (f == 0) return;
  const int32_t limit = horizontal ? target.width : target.height;
  const int32_t across = horizontal ? target.height : target.width;
  if (at < 0 || at >= across) return;
  from = std::max(from, 0);
  to = std::min(to, limit);
  for (int32_t i = from; i < to; ++i) {
    typename T::Pixel& p = horizontal ? target.at(i, at) : target.at(at, i);
    p = f == T::kFull ? value : blendCoverage(p, value, f);
  }
}

template <typename T>
void fillRectFloatImpl(const ImageRef<typename T::Pixel>& target, float x0, float y0, float x1, float y1,
                       typename T::Pixel value, float alpha) {
  if (alpha == 0.0f || !allFinite({x0, y0, x1, y1, alpha})) return;
  const float xa = clampCoordinate(std::min(x0, x1)), xb = clampCoordinate(std::max(x0, x1));
  const float ya = clampCoordinate(std::min(y0, y1)), yb = clampCoordinate(std::max(y0, y1));
  const int32_t ix0 = floorToInt(xa), iy0 = floorToInt(ya), ix1 = floorToInt(xb), iy1 = floorToInt(yb);
  const float left = float(ix0) + 1.0f - xa;
  const float top = float(iy0) + 1.0f - ya;
  const float right = xb - float(ix1);
  const float bottom = yb - float(iy1);
  const float leftA = left * alpha, rightA = right * alpha;

  blendPixel<T>(target, ix0, iy0, value, leftA * top);
  blendEdge<T>(target, true, iy0, ix0 + 1, ix1, value, alpha * top);
  blendPixel<T>(target, ix1, iy0, value, top * rightA);
  blendEdge<T>(target, false, ix0, iy0 + 1, iy1, value, leftA);
  blendEdge<T>(target, false, ix1, iy0 + 1, iy1, value, rightA);
  blendPixel<T>(target, ix0, iy1, value, leftA * bottom);
  blendEdge<T>(target, true, iy1, ix0 + 1, ix1, value, alpha * bottom);
  blendPixel<T>(target, ix1, iy1, value, bottom * rightA);
  fillRectAlphaImpl<T>(target, ix0 + 1, iy0 + 1, ix1, iy1, value, alpha);
}

// Columns or rows [begin, end) of the image that a circular shape's bounds cover.
struct Span {
  int32_t begin, end;
};
Span clampSpan(int64_t begin, int64_t end, int32_t size) {
  return {int32_t(std::clamp<int64_t>(begin, 0, size)), int32_t(std::clamp<int64_t>(end, 0, size))};
}

// An arc of directions from angle `from` to angle `to` (radians, to - from in [0, 2 pi)),
// tested with the cross products of its end directions instead of an angle.
class Arc {
 public:
  Arc() = default;
  Arc(double from, double to)
      : x0_(std::cos(from)), y0_(std::sin(from)), x1_(std::cos(to)), y1_(std::sin(to)), wide_(to - from > kPi),
        valid_(true) {}
  // Whether the direction (dx, dy), not (0, 0), lies on the arc, its ends included.
  bool contains(double dx, double dy) const {
    const double fromStart = x0_ * dy - y0_ * dx;  // >= 0: at or past the start
    const double beforeEnd = dx * y1_ - dy * x1_;  // >= 0: at or before the end
    return wide_ ? fromStart >= 0.0 || beforeEnd >= 0.0 : fromStart >= 0.0 && beforeEnd >= 0.0;
  }
  bool valid() const { return valid_; }

 private:
  double x0_ = 0.0, y0_ = 0.0, x1_ = 0.0, y1_ = 0.0;
  bool wide_ = false, valid_ = false;
};

// Decides without the angle which ring pixels of the sector [a0, a1] lie clear of both
// its edges: fully inside (at least one pixel's angular width from each edge) or fully
// outside. Both arcs keep a margin far beyond the errors of atan2f, of the float sums
// the edge tests make and of the cross products, so they never decide a pixel the angle
// would decide otherwise; everything else is near an edge and takes the angle.
class SectorSides {
 public:
  enum : int32_t { inside, outside, nearEdge };

  SectorSides(float a0, float a1, float rInner) {
    constexpr double kMargin = 1e-4;
    const double from = a0, to = a1;
    // The angle is tried as it comes in [-pi, pi] and once more 2 pi on: arcs past
    // those two turns, or of a whole turn, are left to it.
    if (!(from >= -kPi && to <= 3.0 * kPi && to - from < kTwoPi - 2.0 * kMargin)) return;
    outsideOf_ = Arc(from - kMargin, to + kMargin);
    // Every drawn pixel is at least rInner out, so 1 / rInner bounds its angular width.
    if (!(rInner > 0.0f)) return;
    const double width = double(1.0f / rInner) + kMargin;
    if (from + width < to - width) inside_ = Arc(from + width, to - width);
  }

  // For a pixel at (dx, dy) from the centre, at least rInner out.
  int32_t of(float dx, float dy) const {
    if (inside_.valid() && inside_.contains(dx, dy)) return inside;
    if (outsideOf_.valid() && !outsideOf_.contains(dx, dy)) return outside;
    return nearEdge;
  }

 private:
  Arc inside_, outsideOf_;
};

}  // namespace

uint32_t coverageWord(float coverage) {
  return uint32_t(std::clamp(saturateCast<int32_t>(coverage * 65535.0f + 0.5f), 0, 65535));
}

L16 blendCoverage(L16 pixel, L16 value, uint32_t f) {
  return L16((uint64_t(value) * f + uint64_t(pixel) * (65535 - f)) / 65535);
}

void fillRectFloat(const ImageRef<RGBA8>& target, float x0, float y0, float x1, float y1, RGBA8 colour,
                   float alpha) {
  fillRectFloatImpl<RGBA8Target>(target, x0, y0, x1, y1, colour, alpha);
}

void fillRectFloatL16(const ImageRef<L16>& target, float x0, float y0, float x1, float y1, L16 value,
                      float alpha) {
  fillRectFloatImpl<L16Target>(target, x0, y0, x1, y1, value, alpha);
}

void fillRectAlpha(const ImageRef<RGBA8>& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   RGBA8 colour, float alpha) {
  fillRectAlphaImpl<RGBA8Target>(target, x0, y0, x1, y1, colour, alpha);
}

void fillRectAlphaL16(const ImageRef<L16>& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1, L16 value,
                      float alpha) {
  fillRectAlphaImpl<L16Target>(target, x0, y0, x1, y1, value, alpha);
}

void fillSector(const ImageRef<RGBA8>& target, float cx, float cy, float rInner, float rOuter,
                float startAngle, float endAngle, RGBA8 colour) {
  if (startAngle == endAngle || !allFinite({cx, cy, rInner, rOuter, startAngle, endAngle})) return;
  const Span xs = clampSpan(floorToInt(cx - rOuter - 1.0f), int64_t(std::ceil(clampCoordinate(cx + rOuter + 1.0f))) + 1,
                            target.width);
  const Span ys = clampSpan(floorToInt(cy - rOuter - 1.0f), int64_t(std::ceil(clampCoordinate(cy + rOuter + 1.0f))) + 1,
                            target.height);
  if (xs.begin >= xs.end || ys.begin >= ys.end) return;

  float a0 = startAngle, a1 = endAngle;
  if (a1 < a0) a1 = float(double(a1) + kTwoPi);
  if (a1 < -kPi || a0 < -kPi) {
    a0 = float(double(a0) + kTwoPi);
    a1 = float(double(a1) + kTwoPi);
  }
  const float nearLimit = std::max(0.0f, rInner - 1.0f);
  const float nearSquared = nearLimit * nearLimit;
  const float farSquared = (rOuter + 1.0f) * (rOuter + 1.0f);
  const SectorSides sides(a0, a1, rInner);

  for (int32_t y = ys.begin; y < ys.end; ++y) {
    RGBA8* row = target.row(y);
    const float dy = float(y) - cy;
    for (int32_t x = xs.begin; x < xs.end; ++x) {
      const float dx = float(x) - cx;
      const float d2 = dx * dx + dy * dy;
      if (d2 < nearSquared || d2 > farSquared) continue;
      const float d = std::sqrt(d2);
      if (d < rInner || d >= rOuter) continue;
      float coverage = d < rInner + 1.0f ? d - rInner : 1.0f;
      if (d + 1.0f > rOuter) coverage = rOuter - d;

      // The angle is needed only near the sector's two edges.
      const int32_t side = sides.of(dx, dy);
      if (side == SectorSides::outside) continue;
      if (side == SectorSides::nearEdge) {
        float theta = std::atan2(dy, dx);
        if (theta < a0 || theta > a1) {
          theta = float(double(theta) + kTwoPi);
          if (theta < a0 || theta > a1) continue;
        }
        // One pixel spans about 1 / d radians at this distance.
        const float w = 1.0f / d;
        if (theta < a0 + w) {
          coverage *= (theta - a0) / w;
        } else if (theta + w > a1) {
          coverage *= (a1 - theta) / w;
        }
      }
      row[x] = blendCoverage(row[x], colour, coverageByte(coverage));
    }
  }
}

void fillSoftDiscL16(const ImageRef<L16>& target, float cx, float cy, float rInner, float rOuter, L16 value,
                     float alpha) {
  if (!allFinite({cx, cy, rInner, rOuter, alpha})) return;
  auto truncToInt = [](float v) { return int64_t(std::trunc(clampCoordinate(v))); };
  const Span xs = clampSpan(truncToInt(cx - rOuter - 1.0f), truncToInt(cx + rOuter + 1.0f), target.width);
  const Span ys = clampSpan(truncToInt(cy - rOuter - 1.0f), truncToInt(cy + rOuter + 1.0f), target.height);
  if (xs.begin >= xs.end || ys.begin >= ys.end) return;

  const uint32_t inside = coverageWord(alpha);
  const float r0Squared = rInner * rInner;
  const float r1Squared = rOuter * rOuter;
  const float k = 1.0f / (r1Squared - r0Squared);
  constexpr double kExponent = double(1.2f);  // the single-precision 1.2, widened
  for (int32_t y = ys.begin; y < ys.end; ++y) {
    L16* row = target.row(y);
    const float dy = cy - float(y);
    for (int32_t x = xs.begin; x < xs.end; ++x) {
      const float dx = cx - float(x);
      const float d2 = dx * dx + dy * dy;
      if (d2 < r0Squared) {
        row[x] = blendCoverage(row[x], value, inside);
      } else if (d2 < r1Squared) {
        const float t = (d2 - r0Squared) * k;
        const float p = float(std::pow(double(t), kExponent));
        const float word = (1.0f - p) * 65535.0f * alpha + 0.5f;
        row[x] = blendCoverage(row[x], value, uint32_t(std::clamp(saturateCast<int32_t>(word), 0, 65535)));
      }
    }
  }
}

}  // namespace vexel::graphics
