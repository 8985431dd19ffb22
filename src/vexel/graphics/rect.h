#pragma once
// Half-open integer rectangle: x0, y0 inclusive, x1, y1 exclusive. Every dirty area and
// every element position is one.
#include <algorithm>
#include <cstdint>

namespace vexel::graphics {

struct IntRect {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;

  constexpr int32_t width() const { return x1 - x0; }
  constexpr int32_t height() const { return y1 - y0; }
  // Also true for inverted rectangles, which cover nothing either.
  constexpr bool empty() const { return x1 <= x0 || y1 <= y0; }
  constexpr bool contains(int32_t x, int32_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  constexpr bool contains(const IntRect& r) const {
    return r.x0 >= x0 && r.y0 >= y0 && r.x1 <= x1 && r.y1 <= y1;
  }
  constexpr bool overlaps(const IntRect& r) const { return r.x0 < x1 && x0 < r.x1 && r.y0 < y1 && y0 < r.y1; }
  constexpr IntRect translated(int32_t dx, int32_t dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
  // May come out empty (inverted) when the two do not overlap.
  constexpr IntRect intersected(const IntRect& r) const {
    return {std::max(x0, r.x0), std::max(y0, r.y0), std::min(x1, r.x1), std::min(y1, r.y1)};
  }
  friend constexpr bool operator==(const IntRect&, const IntRect&) = default;
};

}  // namespace vexel::graphics
