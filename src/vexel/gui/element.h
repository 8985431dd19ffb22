#pragma once
// The element tree: every widget, display and the editor root is a UIElement. Positions
// are absolute UI rectangles; handlers get coordinates relative to their own element.
#include <atomic>
#include <cstdint>

#include "vexel/core/vec.h"
#include "vexel/graphics/image.h"
#include "vexel/graphics/rect.h"

namespace vexel::client {
class IParameterListener;
class Parameter;
}  // namespace vexel::client

namespace vexel::gui {

using graphics::ImageRef;
using graphics::IntRect;
using graphics::L16;
using graphics::RGBA8;

class DirtyRectList;
class UIContext;

namespace ElementFlags {
enum : uint32_t {
  raw = 1,        // draws with drawRaw onto the 8-bit layer above the lit image
  pbr = 2,        // draws with drawPBR into the diffuse, depth and material maps
  animated = 4,   // onAnimate runs on every animation tick
  rawAlone = 8,   // drawRaw never runs at the same time as another element's
  pbrAlone = 16,  // drawPBR never runs at the same time as another element's
};
}  // namespace ElementFlags

// Which dirty list a mark goes to; any other value is a fatal trap.
namespace UpdateKind {
enum : int32_t { byFlags = 0, raw = 1, pbr = 2 };
}  // namespace UpdateKind

// Answer of onMouseClick; any other value is a fatal trap.
namespace ClickResult {
enum : int32_t {
  handledTakeFocus = 0,
  handled = 1,
  startDrag = 2,  // handled; drag this element and take the focus
  notHandled = 3,
};
}  // namespace ClickResult

namespace MouseButton {
enum : int32_t { left = 0, right = 1, middle = 2, extra1 = 3, extra2 = 4 };
}  // namespace MouseButton

struct MouseState {
  bool left = false;
  bool right = false;
  bool middle = false;
  bool extra1 = false;
  bool extra2 = false;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

namespace Key {
enum : int32_t {
  space = 0,
  up = 1,
  down = 2,
  left = 3,
  right = 4,
  digit0 = 5,   // to 14: digits 0 to 9
  lowerA = 15,  // to 40: letters a to z
  upperA = 41,  // to 66: letters A to Z
  backspace = 67,
  enter = 68,
  escape = 69,
  del = 70,
  unsupported = 71,
};
}  // namespace Key

// 0 is the default arrow; widgets store other small numbers as their own kinds.
using MouseCursor = int32_t;

class UIElement {
 public:
  static constexpr int32_t kIdSize = 64;

  // Children handed to addChild must come from createObject: the parent frees them.
  UIElement(UIContext* context, uint32_t flags);
  UIElement(const UIElement&) = delete;
  UIElement& operator=(const UIElement&) = delete;
  virtual ~UIElement();

  // Any thread may mark an element dirty: these only add to a locked list.
  virtual void setDirtyWhole(int32_t kind);
  // r is in element coordinates; translated, not clipped.
  virtual void setDirtyRect(const IntRect& r, int32_t kind);
  virtual void onReflow() {}
  virtual MouseCursor getDragCursor() { return dragCursor_; }
  virtual void setDragCursor(MouseCursor cursor) { dragCursor_ = cursor; }
  virtual MouseCursor getHoverCursor() { return hoverCursor_; }
  virtual void setHoverCursor(MouseCursor cursor) { hoverCursor_ = cursor; }
  // Unsigned comparison: negative coordinates are outside.
  virtual bool containsPoint(int32_t x, int32_t y);
  virtual void onMouseEnter() {}
  virtual void onMouseExit() {}
  virtual int32_t onMouseClick(int32_t /*x*/, int32_t /*y*/, int32_t /*button*/, bool /*isDoubleClick*/,
                               const MouseState& /*state*/) {
    return ClickResult::notHandled;
  }
  // Wheel amounts are whole notches, positive away from the user.
  virtual bool onMouseWheel(int32_t /*x*/, int32_t /*y*/, int32_t /*wheelX*/, int32_t /*wheelY*/,
                            const MouseState& /*state*/) {
    return false;
  }
  virtual void onMouseMove(int32_t /*x*/, int32_t /*y*/, int32_t /*dx*/, int32_t /*dy*/,
                           const MouseState& /*state*/) {}
  virtual void onBeginDrag() {}
  virtual void onStopDrag() {}
  virtual void onMouseDrag(int32_t /*x*/, int32_t /*y*/, int32_t /*dx*/, int32_t /*dy*/,
                           const MouseState& /*state*/) {}
  virtual void onFocusEnter() {}
  virtual void onFocusExit() {}
  virtual bool onKeyDown(int32_t /*key*/) { return false; }
  virtual bool onKeyUp(int32_t /*key*/) { return false; }
  // The images are cropped to the part of the element inside them; areas are relative to them.
  virtual void drawRaw(const ImageRef<RGBA8>& /*image*/, int32_t /*areaCount*/, const IntRect* /*areas*/) {}
  // An element whose drawRaw only maps the red, green and blue of every pixel under it
  // through three 256-entry tables (red, green, blue, one after the other) returns them:
  // drawn last, it is applied on the way to the window instead. Null for all others.
  virtual const uint8_t* channelTables() const { return nullptr; }
  // The base draws an 8-pixel grey checker so that an element without looks still shows.
  virtual void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                       const ImageRef<RGBA8>& material, int32_t areaCount, const IntRect* areas);
  virtual void onAnimate(double /*dt*/, double /*time*/) {}
  virtual void animateTree(double dt, double time);

  void addChild(UIElement* child);
  void setPosition(const IntRect& r);
  void setZOrder(int32_t z);
  void setVisible(bool visible);
  void updateEffectiveVisibility(bool parentEffective);
  // Depth-first, pre-order; null when no id matches or text is null.
  UIElement* getElementById(const char* text);
  // Longer ids are cut to 63 bytes; null sets the empty id.
  void setId(const char* text);
  void sortChildrenByZ();

  bool dispatchMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& state);
  bool dispatchMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const MouseState& state);
  bool dispatchMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy, const MouseState& state,
                         bool alreadyTaken);
  bool dispatchKeyDown(int32_t key);
  bool dispatchKeyUp(int32_t key);

  // Safe on any thread: each coordinate is read atomically.
  IntRect position() const;
  int32_t width() const { return x1_.load(std::memory_order_relaxed) - x0_.load(std::memory_order_relaxed); }
  int32_t height() const { return y1_.load(std::memory_order_relaxed) - y0_.load(std::memory_order_relaxed); }

  UIElement* parent() const { return parent_; }
  const Vec<UIElement*>& children() const { return children_; }
  uint32_t flags() const { return flags_; }
  int32_t zOrder() const { return zOrder_; }
  UIContext* context() const { return context_; }
  bool isVisible() const { return visible_; }
  bool isEffectivelyVisible() const { return effectivelyVisible_; }
  const char* id() const { return id_; }
  // Scratch of the frame pipeline: this frame's dirty areas relative to the element.
  Vec<IntRect>& drawAreas() { return drawAreas_; }

  // A widget's parameter listeners go through its context's group, so that the root can
  // hold back every notice until the whole tree is built.
  void listenTo(client::Parameter& param, client::IParameterListener* listener);
  void stopListening(client::Parameter& param, client::IParameterListener* listener);

 private:
  enum class SelfAnswer { handled, passOn, stop };

  DirtyRectList* dirtyListFor(int32_t kind);
  // Children at or above this element's z, then the element itself where it is visible
  // and holds the point, then the children below; the first true ends the search.
  template <typename ToChild, typename ToSelf>
  bool routeByZ(int32_t x, int32_t y, ToChild toChild, ToSelf toSelf);
  int32_t clickSelf(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& state);

  UIElement* parent_ = nullptr;
  // Host threads read the position while the UI thread moves the element.
  std::atomic<int32_t> x0_{0}, y0_{0}, x1_{0}, y1_{0};
  Vec<UIElement*> children_;
  uint32_t flags_;
  int32_t zOrder_ = 0;
  UIContext* context_;
  bool visible_ = true;
  bool effectivelyVisible_ = true;
  Vec<IntRect> drawAreas_;
  Vec<UIElement*> zSortedChildren_;
  MouseCursor dragCursor_ = 0;
  MouseCursor hoverCursor_ = 0;
  char id_[kIdSize] = {};
};

}  // namespace vexel::gui
