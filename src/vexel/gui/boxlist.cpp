#include "vexel/gui/boxlist.h"

namespace vexel::gui {

void appendPiecesOutside(const IntRect& r, const IntRect& i, Vec<IntRect>& out) {
  const IntRect pieces[4] = {
      {r.x0, r.y0, r.x1, i.y0},
      {r.x0, i.y0, i.x0, i.y1},
      {i.x1, i.y0, r.x1, i.y1},
      {r.x0, i.y1, r.x1, r.y1},
  };
  for (const IntRect& piece : pieces) {
    if (!piece.empty()) out.push(piece);
  }
}

void removeOverlappingAreas(Vec<IntRect>& source, Vec<IntRect>& destination) {
  for (size_t i = 0; i < source.size();) {
    const IntRect a = source[i++];
    // Inverted rectangles cover nothing either, although the product of their sides is positive.
    if (a.empty()) continue;
    bool survived = true;
    for (size_t j = i; j < source.size();) {
      const IntRect b = source[j];
      if (b.empty()) {
        ++j;
        continue;
      }
      const IntRect overlap = a.intersected(b);
      if (overlap.empty()) {
        ++j;
        continue;
      }
      if (a.contains(b)) {
        removeSwappingLast(source, j);
        continue;
      }
      // a is replaced: by nothing when b covers it, else by its parts outside b, which
      // are examined when the walk reaches them.
      survived = false;
      if (!b.contains(a)) appendPiecesOutside(a, overlap, source);
      break;
    }
    if (survived) destination.push(a);
  }
}

}  // namespace vexel::gui
