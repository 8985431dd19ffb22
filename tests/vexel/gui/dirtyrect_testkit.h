#pragma once
// Plain references for rectangle sets: a coverage bitmap and a disjointness check.
#include <cstdint>
#include <vector>

#include "vexel/core/vec.h"
#include "vexel/graphics/rect.h"

namespace vexel::gui::testkit {

using graphics::IntRect;

inline std::vector<IntRect> toVector(const Vec<IntRect>& v) { return {v.begin(), v.end()}; }

// Which pixels of a 128 x 128 area a set of rectangles covers.
struct Coverage {
  static constexpr int32_t kSide = 128;
  std::vector<bool> covered = std::vector<bool>(kSide * kSide, false);

  void add(const IntRect& r) {
    for (int32_t y = r.y0 < 0 ? 0 : r.y0; y < r.y1 && y < kSide; ++y)
      for (int32_t x = r.x0 < 0 ? 0 : r.x0; x < r.x1 && x < kSide; ++x) covered[y * kSide + x] = true;
  }
  bool covers(const Coverage& o) const {
    for (size_t i = 0; i < covered.size(); ++i)
      if (o.covered[i] && !covered[i]) return false;
    return true;
  }
  static Coverage of(const Vec<IntRect>& rects) {
    Coverage c;
    for (const IntRect& r : rects) c.add(r);
    return c;
  }
  friend bool operator==(const Coverage&, const Coverage&) = default;
};

inline bool disjointAndNonEmpty(const Vec<IntRect>& rects) {
  for (size_t i = 0; i < rects.size(); ++i) {
    if (rects[i].empty()) return false;
    for (size_t j = i + 1; j < rects.size(); ++j)
      if (rects[i].overlaps(rects[j])) return false;
  }
  return true;
}

// Small rectangles inside [0, side), some empty or inverted.
inline IntRect randomRect(uint32_t& seed, int32_t side) {
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return int32_t((seed >> 8) % uint32_t(side));
  };
  const int32_t x = next(), y = next();
  return {x, y, x + next() / 3 - 1, y + next() / 3 - 1};
}

}  // namespace vexel::gui::testkit
