/*
 * Keeps the element tree and carries events through it. Mouse events arrive in UI coordinates,
 * walk down the children by z order and are shifted to each element's own origin before its
 * handler runs. Keys follow plain tree order instead. Drag, hover and focus live in the shared
 * UIContext, so a click in one element decides where later moves go. Changes of position, z or
 * visibility only add rectangles to the context's dirty lists, from which the frame pipeline later
 * redraws.
 */
#include "vexel/gui/element.h"

#include <cstring>

#include "vexel/core/alloc.h"
#include "vexel/core/object.h"
#include "vexel/core/sort.h"
#include "vexel/gui/context.h"

namespace vexel::gui {

UIElement::UIElement(UIContext* context, uint32_t flags) : flags_(flags), context_(context) {}

// The parent owns its children, so deleting one element takes down its whole subtree. The z-sorted
// list holds the same pointers and frees nothing.
UIElement::~UIElement() {
  for (UIElement* child : children_) destroyObject(child);
}

void UIElement::listenTo(client::Parameter& param, client::IParameterListener* listener) {
  context_->parameterListeners().listen(param, listener);
}

void UIElement::stopListening(client::Parameter& param, client::IParameterListener* listener) {
  context_->parameterListeners().unlisten(param, listener);
}

DirtyRectList* UIElement::dirtyListFor(int32_t kind) {
  switch (kind) {
    case UpdateKind::byFlags:
      // An element on both layers marks the PBR list only: the raw layer is redrawn over
      // every PBR area anyway.
      if (flags_ & ElementFlags::pbr) return &context_->pbrDirty();
      if (flags_ & ElementFlags::raw) return &context_->rawDirty();
      // Without a drawing layer there is nothing to redraw; callers take null as "mark nothing".
      // An explicit kind skips the flags altogether.
      return nullptr;
    case UpdateKind::raw:
      return &context_->rawDirty();
    case UpdateKind::pbr:
      return &context_->pbrDirty();
    default:
      fatalTrap("invalid update kind");
  }
}

void UIElement::setDirtyWhole(int32_t kind) {
  if (DirtyRectList* list = dirtyListFor(kind)) list->addRect(position());
}

// With the element at (100, 50), the rectangle {2, 3, 10, 8} is listed as {102, 53, 110, 58}.
void UIElement::setDirtyRect(const IntRect& r, int32_t kind) {
  if (DirtyRectList* list = dirtyListFor(kind)) {
    const IntRect p = position();
    list->addRect(r.translated(p.x0, p.y0));
  }
}

bool UIElement::containsPoint(int32_t x, int32_t y) {
  // As unsigned, -1 becomes 4294967295, so one comparison per axis rejects both sides. An element
  // of zero width or height holds no point.
  return uint32_t(x) < uint32_t(width()) && uint32_t(y) < uint32_t(height());
}

void UIElement::drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                        const ImageRef<RGBA8>& material, int32_t areaCount, const IntRect* areas) {
  // The three maps are written in the same loop, so areas are cut to the size they have in common.
  const IntRect maps = IntRect{0, 0, diffuse.width, diffuse.height}
                           .intersected({0, 0, depth.width, depth.height})
                           .intersected({0, 0, material.width, material.height});
  for (int32_t k = 0; k < areaCount; ++k) {
    const IntRect a = areas[k].intersected(maps);
    for (int32_t y = a.y0; y < a.y1; ++y) {
      RGBA8* d = diffuse.row(y);
      L16* z = depth.row(y);
      RGBA8* m = material.row(y);
      for (int32_t x = a.x0; x < a.x1; ++x) {
        // Bit 3 of x ^ y flips every 8 pixels: (0, 0) gives 150, (8, 0) gives 100 and (8, 8) gives
        // 150 again.
        const uint8_t g = ((x ^ y) & 8) ? 100 : 150;
        d[x] = {g, g, g, 0};
        z[x] = 15000;
        m[x] = {128, 25, 128, 255};
      }
    }
  }
}

void UIElement::animateTree(double dt, double time) {
  if (flags_ & ElementFlags::animated) onAnimate(dt, time);
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->animateTree(dt, time);
}

// Takes ownership. The child inherits the visibility in force here, so one added under a hidden
// parent is hidden at once with its subtree.
void UIElement::addChild(UIElement* child) {
  child->parent_ = this;
  children_.push(child);
  child->updateEffectiveVisibility(effectivelyVisible_);
}

IntRect UIElement::position() const {
  return {x0_.load(std::memory_order_relaxed), y0_.load(std::memory_order_relaxed),
          x1_.load(std::memory_order_relaxed), y1_.load(std::memory_order_relaxed)};
}

// Marks the old rectangle before the stores and the new one after them, since both the uncovered
// and the newly covered area need redrawing. Children have absolute positions and are not moved
// here; onReflow is the hook for laying them out again.
void UIElement::setPosition(const IntRect& r) {
  if (r == position()) return;
  setDirtyWhole(UpdateKind::byFlags);
  x0_.store(r.x0, std::memory_order_relaxed);
  y0_.store(r.y0, std::memory_order_relaxed);
  x1_.store(r.x1, std::memory_order_relaxed);
  y1_.store(r.y1, std::memory_order_relaxed);
  setDirtyWhole(UpdateKind::byFlags);
  onReflow();
}

void UIElement::setZOrder(int32_t z) {
  if (z == zOrder_) return;
  setDirtyWhole(UpdateKind::byFlags);
  zOrder_ = z;
}

void UIElement::setVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  updateEffectiveVisibility(parent_ ? parent_->effectivelyVisible_ : true);
}

void UIElement::updateEffectiveVisibility(bool parentEffective) {
  const bool e = parentEffective && visible_;
  // Descendants depend on this value and their own flags only, so when it stays the same the
  // subtree is already right and the walk can stop.
  if (e == effectivelyVisible_) return;
  effectivelyVisible_ = e;
  // Hiding needs the mark as much as showing: whatever lay under the element must be drawn again.
  setDirtyWhole(UpdateKind::byFlags);
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->updateEffectiveVisibility(e);
}

UIElement* UIElement::getElementById(const char* text) {
  if (!text) return nullptr;
  if (std::strcmp(text, id_) == 0) return this;
  for (size_t i = 0; i < children_.size(); ++i) {
    if (UIElement* found = children_[i]->getElementById(text)) return found;
  }
  return nullptr;
}

void UIElement::setId(const char* text) {
  // The scan stops at 63 bytes, which leaves room for the terminator: a 70-byte id gives n = 63
  // and the zero goes into the last slot.
  const size_t n = text ? strnlen(text, kIdSize - 1) : 0;
  if (n != 0) std::memcpy(id_, text, n);
  id_[n] = 0;
}

// Highest z first; the sort is stable, so equal z keeps the order of adding. children_ itself
// stays untouched because key dispatch and id lookup rely on its order.
void UIElement::sortChildrenByZ() {
  zSortedChildren_.clear();
  for (UIElement* child : children_) zSortedChildren_.push(child);
  timSort(zSortedChildren_.data(), zSortedChildren_.size(), context_->sortScratch(),
          [](UIElement* a, UIElement* b) {
            return a->zOrder_ > b->zOrder_ ? -1 : a->zOrder_ < b->zOrder_ ? 1 : 0;
          });
}

int32_t UIElement::clickSelf(int32_t x, int32_t y, int32_t button, bool isDoubleClick,
                             const MouseState& state) {
  const int32_t result = onMouseClick(x, y, button, isDoubleClick, state);
  switch (result) {
    case ClickResult::handled:
    case ClickResult::notHandled:
      return result;
    case ClickResult::startDrag:
      // The old drag must end first, because beginDrag simply takes over the slot.
      context_->stopDrag();
      context_->setHovered(this);
      context_->beginDrag(this);
      break;
    case ClickResult::handledTakeFocus:
      break;
    default:
      fatalTrap("invalid click result");
  }
  // Reached by startDrag and handledTakeFocus only; a plain handled leaves the focus where it was.
  context_->setFocused(this);
  return result;
}

template <typename ToChild, typename ToSelf>
bool UIElement::routeByZ(int32_t x, int32_t y, ToChild toChild, ToSelf toSelf) {
  sortChildrenByZ();
  size_t i = 0;
  // With this element at z 5 and children at 7, 5 and 2, the order is 7, 5, this element, 2.
  // Children are asked even if the point lies outside this element or it is hidden, as each one
  // tests itself.
  for (; i < zSortedChildren_.size() && zSortedChildren_[i]->zOrder_ >= zOrder_; ++i) {
    if (toChild(zSortedChildren_[i])) return true;
  }
  const IntRect p = position();
  if (effectivelyVisible_ && containsPoint(x - p.x0, y - p.y0)) {
    switch (toSelf(x - p.x0, y - p.y0)) {
      case SelfAnswer::handled:
        return true;
      case SelfAnswer::stop:
        return false;
      case SelfAnswer::passOn:
        break;
    }
  }
  for (; i < zSortedChildren_.size(); ++i) {
    if (toChild(zSortedChildren_[i])) return true;
  }
  return false;
}

bool UIElement::dispatchMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick,
                                   const MouseState& state) {
  // A stop makes this call return false, so the parent still goes on to the next sibling.
  return routeByZ(
      x, y, [&](UIElement* child) { return child->dispatchMouseClick(x, y, button, isDoubleClick, state); },
      [&](int32_t ex, int32_t ey) {
        // Not handled here ends the search at this level: children below are not tried.
        return clickSelf(ex, ey, button, isDoubleClick, state) == ClickResult::notHandled
                   ? SelfAnswer::stop
                   : SelfAnswer::handled;
      });
}

bool UIElement::dispatchMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY,
                                   const MouseState& state) {
  return routeByZ(
      x, y, [&](UIElement* child) { return child->dispatchMouseWheel(x, y, wheelX, wheelY, state); },
      [&](int32_t ex, int32_t ey) {
        // Unlike a click, a declined wheel turn passes on to the children below.
        return onMouseWheel(ex, ey, wheelX, wheelY, state) ? SelfAnswer::handled : SelfAnswer::passOn;
      });
}

// Visits the whole tree even once the move is taken, because the dragged element must get
// onMouseDrag wherever the pointer is. The taken flag keeps a second element from becoming
// hovered.
bool UIElement::dispatchMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy, const MouseState& state,
                                  bool alreadyTaken) {
  sortChildrenByZ();
  bool taken = alreadyTaken;
  size_t i = 0;
  for (; i < zSortedChildren_.size() && zSortedChildren_[i]->zOrder_ >= zOrder_; ++i) {
    // The call stands before the "or" so that short-circuiting cannot skip a child.
    taken = zSortedChildren_[i]->dispatchMouseMove(x, y, dx, dy, state, taken) || taken;
  }
  const IntRect p = position();
  if (context_->dragged() == this) onMouseDrag(x - p.x0, y - p.y0, dx, dy, state);
  // During a drag neither the hover nor onMouseMove applies. The dragged slot is read again here,
  // after onMouseDrag may have changed it.
  if (!context_->dragged() && effectivelyVisible_ && !taken && containsPoint(x - p.x0, y - p.y0)) {
    context_->setHovered(this);
    onMouseMove(x - p.x0, y - p.y0, dx, dy, state);
    taken = true;
  }
  for (; i < zSortedChildren_.size(); ++i) {
    taken = zSortedChildren_[i]->dispatchMouseMove(x, y, dx, dy, state, taken) || taken;
  }
  return taken;
}

// Parents come before their children, in order of adding; z order and visibility play no part. The
// first element to accept the key ends the walk.
bool UIElement::dispatchKeyDown(int32_t key) {
  if (onKeyDown(key)) return true;
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i]->dispatchKeyDown(key)) return true;
  }
  return false;
}

bool UIElement::dispatchKeyUp(int32_t key) {
  if (onKeyUp(key)) return true;
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i]->dispatchKeyUp(key)) return true;
  }
  return false;
}

}  // namespace vexel::gui
