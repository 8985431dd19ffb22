#pragma once
// A locked list of pairwise disjoint, non-empty rectangles: what must be redrawn since
// the last pull. Any thread may add; the UI thread pulls.
#include "vexel/core/sync.h"
#include "vexel/core/vec.h"
#include "vexel/graphics/rect.h"

namespace vexel::gui {

using graphics::IntRect;

class DirtyRectList {
 public:
  DirtyRectList() { lock_.create(); }
  DirtyRectList(const DirtyRectList&) = delete;
  DirtyRectList& operator=(const DirtyRectList&) = delete;

  // A rectangle already covered is dropped; listed ones it overlaps are cut to their
  // parts outside it. An empty rectangle returns before the lock is taken.
  void addRect(const IntRect& r);
  // Appends every rectangle to destination, in list order, and empties the list.
  void pullAll(Vec<IntRect>& destination);

 private:
  friend struct DirtyRectListProbe;  // tests hold the lock from outside

  Vec<IntRect> rects_;
  LazyMutex lock_;
};

}  // namespace vexel::gui
