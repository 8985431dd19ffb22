/*
 * Handles the lifetime, sizing and input of the editor's root element. openUI creates a window
 * that reports back through WindowListener, and closeUI destroys it while the buffers stay for the
 * next opening. Sizes travel in two directions: requestUIResize asks the host and then the window,
 * while onResized takes the size the window really has, fits the UI into it and reallocates what
 * depends on it. The listener subtracts the origin of uiRect_ from mouse positions before passing
 * them to the element tree, so uiRect_ has to be current before input is dispatched.
 */
#include "vexel/gui/graphics.h"

#include <algorithm>

#include "vexel/core/alloc.h"
#include "vexel/core/object.h"
#include "vexel/gui/legacypbr.h"
#include "vexel/window/headlesswindow.h"
#include "vexel/window/nativewindow.h"

namespace vexel::gui {
namespace {

constexpr int32_t kTileSize = 64;
constexpr size_t kWindowBufferAlignment = 16;

// Host kinds and plug-in formats the resize protocol tells apart.
constexpr int32_t kHostWithKeyEvents = 1;
constexpr int32_t kHostResizingParents = 3;
constexpr int32_t kFormatResizingParents = 0;
constexpr int32_t kFormatResizingItself = 1;
constexpr int32_t kFormatToNotify = 6;

int32_t daw(client::IClient& c) { return int32_t(c.getDAW()); }
int32_t pluginFormat(client::IClient& c) { return int32_t(c.getPluginFormat()); }

// Offset and visible length of the UI along one side of the window: centred when the
// window is larger, from the window's edge and cut off when it is smaller.
struct Span {
  // Example: a UI side of 64 gives {18, 64} in a window side of 100, and {0, 50} in one of 50.
  int32_t offset, length;
};
Span centre(int32_t windowSide, int32_t uiSide) {
  if (windowSide >= uiSide) return {(windowSide - uiSide) / 2, uiSide};
  return {0, windowSide};
}

}  // namespace

GUIContextOwner::GUIContextOwner(IUIRoot* root) : uiContext_(createObject<UIContext>(root)) {}

GUIContextOwner::~GUIContextOwner() { destroyObject(uiContext_); }

// Window, requested and UI sizes all start at the default, so a first window of just that size
// would look unchanged to onResized; firstResizePending_ makes it allocate the maps and images
// anyway.
GUIGraphics::GUIGraphics(const SizeConstraints& constraints, uint32_t flags)
    : GUIContextOwner(this),
      UIElement(uiContext_, flags),
      windowListener_(*this),
      threadPool_(createObject<ThreadPool>(0, 3, 0)),
      sizeConstraints_(constraints),
      windowWidth_(constraints.defaultWidth),
      windowHeight_(constraints.defaultHeight),
      requestedWidth_(constraints.defaultWidth),
      requestedHeight_(constraints.defaultHeight),
      uiWidth_(constraints.defaultWidth),
      uiHeight_(constraints.defaultHeight) {}

// The window goes first because it holds a reference to windowListener_, which leads back into
// this object. Inside a destructor closeUI resolves to this class's version, so an override in a
// derived class is not reached.
GUIGraphics::~GUIGraphics() {
  closeUI();
  destroyObject(threadPool_);
  destroyObject(compositor_);
  alignedFree(windowBuffer_, kWindowBufferAlignment);
  // The element part then destroys the children, and the context goes last.
}

ICompositor* GUIGraphics::createCompositor(ThreadPool& pool) { return createObject<PBRCompositor>(pool); }

// Creation waits for the first use because createCompositor is virtual: called from the
// constructor, it would not reach a derived class's override.
ICompositor& GUIGraphics::compositor() {
  if (!compositor_) compositor_ = createCompositor(*threadPool_);
  return *compositor_;
}

intptr_t GUIGraphics::openUI(void* parentWindow, void*, client::IClient* client, int32_t backend) {
  // The unsigned cast catches negative values with the same comparison: -1 becomes 4294967295,
  // which is not below count.
  if (uint32_t(backend) >= uint32_t(WindowBackend::count)) fatalTrap("invalid window back-end");
  // Opening again replaces the window instead of leaking it.
  closeUI();
  // This has to follow closeUI, which sets client_ to null.
  client_ = client;
  setPosition({0, 0, uiWidth_, uiHeight_});
  setDirtyWhole(UpdateKind::pbr);
  if (backend == WindowBackend::native || backend == WindowBackend::nativeAlso) {
    // The window starts at the stored size, so an editor that is closed and opened again comes
    // back as large as it last was.
    window_ = window::createNativeWindow(parentWindow, windowListener_, windowWidth_, windowHeight_);
  } else {
    window_ = createObject<window::HeadlessWindow>(windowListener_, windowWidth_, windowHeight_);
  }
  // A host that hands a parent which is no window gets no editor, and the host lives on.
  if (!window_) {
    client_ = nullptr;
    return 0;
  }
  return reinterpret_cast<intptr_t>(window_->nativeHandle());
}

// May be called with no window open, as openUI and the destructor do. Only the window and the
// client pointer are dropped; the client itself is not destroyed here.
void GUIGraphics::closeUI() {
  if (window_) {
    destroyObject(window_);
    window_ = nullptr;
  }
  client_ = nullptr;
}

// Reports the window's size, which includes any margin around the UI; uiSize gives the UI alone.
void GUIGraphics::getGUISize(int32_t* width, int32_t* height) {
  *width = windowWidth_;
  *height = windowHeight_;
}

void GUIGraphics::getDesiredGUISize(int32_t* width, int32_t* height) {
  *width = requestedWidth_;
  *height = requestedHeight_;
}

bool GUIGraphics::isResizeable() { return sizeConstraints_.isResizeable(); }
bool GUIGraphics::preservesAspectRatio() { return sizeConstraints_.preservesAspectRatio(); }
UISize GUIGraphics::getDefaultSizePair() { return {sizeConstraints_.defaultWidth, sizeConstraints_.defaultHeight}; }
bool GUIGraphics::isResizeableHorizontally() { return sizeConstraints_.isResizeableHorizontally(); }
bool GUIGraphics::isResizeableVertically() { return sizeConstraints_.isResizeableVertically(); }

void GUIGraphics::largestValidSizeWithin(int32_t* width, int32_t* height) {
  sizeConstraints_.largestValidSizeWithin(width, height);
}

void GUIGraphics::nearestValidSize(int32_t* width, int32_t* height) { sizeConstraints_.nearestValidSize(width, height); }

// Passes false for the parent windows, unlike requestUIResize, which may include them. Without a
// window only the size already stored succeeds.
bool GUIGraphics::nativeWindowResize(int32_t width, int32_t height) {
  if (width == windowWidth_ && height == windowHeight_) return true;
  return window_ ? window_->requestResize(width, height, false) : false;
}

// Feeds host keys into the same listener methods the window uses, for one host kind only. False
// means that no element took the key or that the host is of another kind.
bool GUIGraphics::onHostKeyEvent(bool isKeyUp, int32_t key) {
  if (!client_ || daw(*client_) != kHostWithKeyEvents) return false;
  return isKeyUp ? windowListener_.onKeyUp(key) : windowListener_.onKeyDown(key);
}

bool GUIGraphics::requestUIResize(int32_t width, int32_t height) {
  requestedWidth_ = width;
  requestedHeight_ = height;
  if (width == windowWidth_ && height == windowHeight_) return true;
  // Only window events lead here, so an open editor is expected; a closed one refuses.
  if (!client_ || !window_) {
    requestedWidth_ = windowWidth_;
    requestedHeight_ = windowHeight_;
    return false;
  }
  // The host may read the requested size through getDesiredGUISize during this call.
  const bool ok = client_->requestResize(width, height);
  // The host may have resized the window within the call above, so the stored window size is taken
  // as it is now and not as it was on entry.
  requestedWidth_ = windowWidth_;
  requestedHeight_ = windowHeight_;
  const int32_t format = pluginFormat(*client_);
  // Only an agreed request in this format ends here. In every other case, a refusal by the host
  // included, the window is asked directly.
  if (ok && format == kFormatResizingItself) return true;
  const bool alsoParents = format == kFormatResizingParents && daw(*client_) == kHostResizingParents;
  const bool resized = window_->requestResize(width, height, alsoParents);
  // The window has its new size now; the request is over either way.
  requestedWidth_ = windowWidth_;
  requestedHeight_ = windowHeight_;
  if (!resized) return false;
  if (format == kFormatToNotify) return client_->notifyResized();
  return true;
}

// Takes the window's new size and returns the pixels it is to show. Both change flags are computed
// before the old sizes are overwritten, since they decide what is redrawn and what is reallocated.
ImageRef<RGBA8> GUIGraphics::onResized(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  bool windowChanged = width != windowWidth_ || height != windowHeight_;
  windowWidth_ = width;
  windowHeight_ = height;
  int32_t uw = width, uh = height;
  sizeConstraints_.largestValidSizeWithin(&uw, &uh);
  bool uiChanged = uw != uiWidth_ || uh != uiHeight_;
  uiWidth_ = uw;
  uiHeight_ = uh;
  if (firstResizePending_) {
    firstResizePending_ = false;
    windowChanged = uiChanged = true;
  }
  if (windowChanged) {
    // Example: a UI of 800 x 600 in a window of 1000 x 600 gives x = {100, 800} and y = {0, 600},
    // so uiRect_ becomes {100, 0, 900, 600}.
    const Span x = centre(width, uw), y = centre(height, uh);
    uiRect_ = {x.offset, y.offset, x.offset + x.length, y.offset + y.length};
    fullWindowDirty_ = true;
    // Also without a UI size change: a grown window shows parts of the UI never drawn.
    pbrRects_.push({0, 0, x.length, y.length});
    computeUpdateAreas();
  }
  setPosition({0, 0, uiWidth_, uiHeight_});
  // Re-sizing scrambles the maps' layout, so it happens only when the UI size changed.
  if (uiChanged) {
    // The tile size given here fixes the compositor's per-worker buffers; PBRCompositor stops the
    // program on a clipped tile that exceeds them.
    compositor().resizeBuffers(uiWidth_, uiHeight_, kTileSize, kTileSize);
    diffuseMap_.size(5, uiWidth_, uiHeight_);
    depthMap_.size(4, uiWidth_, uiHeight_);
    // The border of 1 and the 2 trailing samples are the least PBRCompositor::compositeTile
    // accepts for the depth map.
    if (depthMap_.levelCount() > 0) depthMap_.level(0).setSize(uiWidth_, uiHeight_, 1, 2);
    materialMap_.size(0, uiWidth_, uiHeight_);
    compositedImage_.setSize(uiWidth_, uiHeight_, 0, 0, 16);
    finalImage_.setSize(uiWidth_, uiHeight_, 0, 3, 16);
  }
  // One row more than the window shows is allocated: 800 x 600 takes 800 * 601 pixels, while the
  // returned image still describes 600 rows. Reallocation may move the buffer, so an image
  // returned by an earlier call must no longer be used.
  const size_t pixels = checkedMul(size_t(windowWidth_), checkedAdd(size_t(windowHeight_), 1));
  windowBuffer_ = static_cast<RGBA8*>(
      alignedRealloc(windowBuffer_, checkedMul(pixels, sizeof(RGBA8)), kWindowBufferAlignment));
  return {windowWidth_, windowHeight_, int64_t(windowWidth_) * int64_t(sizeof(RGBA8)), windowBuffer_};
}

// ---- Window events, from window coordinates to the tree's UI coordinates.

bool GUIGraphics::WindowListener::onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick,
                                               MouseState state) {
  UIContext& c = root_.uiContext();
  const bool handled =
      root_.dispatchMouseClick(x - root_.uiRect_.x0, y - root_.uiRect_.y0, button, isDoubleClick, state);
  // A click nobody handles, such as one beside the UI, takes the keyboard focus away.
  if (!handled && c.focused()) c.clearFocus();
  return handled;
}

// Without a drag the release is reported as handled and no element hears of it. After a drag, a
// move of zero distance lets the tree react to where the pointer is now; if nothing takes it, the
// old hover is cleared.
bool GUIGraphics::WindowListener::onMouseRelease(int32_t x, int32_t y, int32_t, MouseState state) {
  UIContext& c = root_.uiContext();
  if (!c.dragged()) return true;
  c.stopDrag();
  const bool taken = root_.dispatchMouseMove(x - root_.uiRect_.x0, y - root_.uiRect_.y0, 0, 0, state, false);
  if (!taken && c.hovered()) c.setHovered(nullptr);
  return true;
}

bool GUIGraphics::WindowListener::onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY,
                                               MouseState state) {
  const int32_t ux = x - root_.uiRect_.x0, uy = y - root_.uiRect_.y0;
  // The dragged element hears the wheel first, wherever the pointer is.
  if (UIElement* dragged = root_.uiContext().dragged()) {
    // The handler gets coordinates relative to the element: with uiRect_.x0 at 100 and the element
    // at 30, window x 150 becomes UI x 50 and then 20.
    const IntRect p = dragged->position();
    if (dragged->onMouseWheel(ux - p.x0, uy - p.y0, wheelX, wheelY, state)) return true;
  }
  return root_.dispatchMouseWheel(ux, uy, wheelX, wheelY, state);
}

bool GUIGraphics::WindowListener::onMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy, MouseState state) {
  return root_.dispatchMouseMove(x - root_.uiRect_.x0, y - root_.uiRect_.y0, dx, dy, state, false);
}

// A key the focused element declines is offered to it again in the walk from the root.
bool GUIGraphics::WindowListener::onKeyDown(int32_t key) {
  UIElement* focused = root_.uiContext().focused();
  if (focused && focused->onKeyDown(key)) return true;
  return root_.dispatchKeyDown(key);
}

bool GUIGraphics::WindowListener::onKeyUp(int32_t key) {
  UIElement* focused = root_.uiContext().focused();
  if (focused && focused->onKeyUp(key)) return true;
  return root_.dispatchKeyUp(key);
}

// Returns the bounding box of the pending window areas, so it can cover unchanged pixels: {10, 10,
// 20, 20} and {50, 40, 60, 45} give {10, 10, 60, 45}. The flag keeps the initial zero box out of
// the union, which would otherwise stretch to the window's origin.
IntRect GUIGraphics::WindowListener::getDirtyRectangle() {
  IntRect box{};
  bool any = false;
  auto extend = [&](const IntRect& r) {
    if (r.empty()) return;
    box = any ? IntRect{std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1), std::max(box.y1, r.y1)}
              : r;
    any = true;
  };
  for (const IntRect& r : root_.windowAreas_) extend(r);
  if (root_.fullWindowDirty_) extend({0, 0, root_.windowWidth_, root_.windowHeight_});
  return any ? box : IntRect{};
}

void GUIGraphics::WindowListener::onMouseCaptureCancelled() {
  if (root_.uiContext().dragged()) root_.uiContext().stopDrag();
}

// During a drag the hover is kept, because the drag goes on outside the window and onMouseRelease
// settles the hover afterwards.
void GUIGraphics::WindowListener::onMouseExitedWindow() {
  UIContext& c = root_.uiContext();
  if (c.dragged()) return;
  if (c.hovered()) c.setHovered(nullptr);
}

// The dragged element decides ahead of the hovered one, so the cursor stays the same while a drag
// crosses other elements.
MouseCursor GUIGraphics::WindowListener::getMouseCursor() {
  UIContext& c = root_.uiContext();
  if (c.dragged()) return c.dragged()->getDragCursor();
  if (c.hovered()) return c.hovered()->getHoverCursor();
  return 0;
}

}  // namespace vexel::gui
