#pragma once
// Rectangle-set algebra of dirty tracking: cutting a rectangle around another and turning
// any list of rectangles into a disjoint one covering the same area.
#include <cstddef>

#include "vexel/core/vec.h"
#include "vexel/graphics/rect.h"

namespace vexel::gui {

using graphics::IntRect;

// Moves the last rectangle into slot j (order is not kept).
inline void removeSwappingLast(Vec<IntRect>& rects, size_t j) {
  rects[j] = rects.back();
  rects.popBack();
}

// Appends the non-empty parts of r outside its intersection i with another rectangle:
// the band above, the left and right parts beside, the band below.
void appendPiecesOutside(const IntRect& r, const IntRect& i, Vec<IntRect>& out);

// Appends to destination a disjoint set of rectangles covering exactly the union of the
// non-empty rectangles of source. The source is consumed (it grows while cutting).
void removeOverlappingAreas(Vec<IntRect>& source, Vec<IntRect>& destination);

}  // namespace vexel::gui
