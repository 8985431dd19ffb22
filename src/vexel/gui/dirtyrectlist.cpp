#include "vexel/gui/dirtyrectlist.h"

#include "vexel/gui/boxlist.h"

namespace vexel::gui {

void DirtyRectList::addRect(const IntRect& n) {
  if (n.empty()) return;
  LockGuard guard(lock_);
  for (size_t j = 0; j < rects_.size();) {
    const IntRect r = rects_[j];
    if (r.contains(n)) return;
    if (n.contains(r)) {
      removeSwappingLast(rects_, j);
      continue;
    }
    const IntRect i = r.intersected(n);
    if (i.empty()) {
      ++j;
      continue;
    }
    // The pieces land at the end, are visited later in this walk and stay: they lie outside n.
    removeSwappingLast(rects_, j);
    appendPiecesOutside(r, i, rects_);
  }
  rects_.push(n);
}

void DirtyRectList::pullAll(Vec<IntRect>& destination) {
  LockGuard guard(lock_);
  for (const IntRect& r : rects_) destination.push(r);
  rects_.clear();
}

}  // namespace vexel::gui
