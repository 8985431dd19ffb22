#pragma once
// The root of the element tree and the editor object the client hands to the host
// binding. It owns everything the editor needs: the context, the window while the editor
// is open, the worker pool, the compositor, the three PBR maps, the intermediate images
// and the window buffer. It turns window events into tree events, decides how large the
// UI is drawn inside the window, and renders each frame over the changed areas only.
#include <atomic>
#include <cstdint>

#include "vexel/client/client.h"
#include "vexel/client/graphics.h"
#include "vexel/core/thread.h"
#include "vexel/core/vec.h"
#include "vexel/graphics/image.h"
#include "vexel/graphics/mipmap.h"
#include "vexel/graphics/rect.h"
#include "vexel/gui/compositor.h"
#include "vexel/gui/context.h"
#include "vexel/gui/element.h"
#include "vexel/gui/sizeconstraints.h"
#include "vexel/gui/windowpixels.h"
#include "vexel/window/window.h"

namespace vexel::gui {

// Window back-ends of openUI.
// 0 and 1 are the platform's window (headless where there is no Win32 window), 2 and 3
// the headless window: offscreen pixels, injected events, a virtual clock.
namespace WindowBackend {
enum : int32_t {
  native = 0,
  nativeAlso = 1,
  headless = 2,
  headlessAlso = 3,
  count = 4,
};
}  // namespace WindowBackend

// The root's context lives in a base ahead of the element part: it exists before the
// element is built and is destroyed only after the children, whose destructors remove
// parameter listeners that host threads may still be calling into the dirty lists.
class GUIContextOwner {
 protected:
  explicit GUIContextOwner(IUIRoot* root);
  ~GUIContextOwner();
  GUIContextOwner(const GUIContextOwner&) = delete;
  GUIContextOwner& operator=(const GUIContextOwner&) = delete;

  UIContext* uiContext_;
};

class GUIGraphics : private GUIContextOwner, public UIElement, public client::IGraphics, private IUIRoot {
 public:
  GUIGraphics(const SizeConstraints& constraints, uint32_t flags);
  ~GUIGraphics() override;

  // ---- Root operations, overridable one by one.
  // Called once, at the first use of the compositor.
  virtual ICompositor* createCompositor(ThreadPool& pool);
  // Offered level 0 of every map after a requested capture; the base does nothing.
  virtual void onScreenCapture(const ImageRef<RGBA8>& /*finalImage*/, int32_t /*pixelFormat*/,
                               const ImageRef<RGBA8>& /*diffuse*/, const ImageRef<L16>& /*depth*/,
                               const ImageRef<RGBA8>& /*material*/) {}
  intptr_t openUI(void* parentWindow, void* reserved, client::IClient* client, int32_t backend) override;
  void closeUI() override;
  virtual void getGUISize(int32_t* width, int32_t* height);
  virtual void getDesiredGUISize(int32_t* width, int32_t* height);
  virtual bool isResizeable();
  virtual bool preservesAspectRatio();
  virtual UISize getDefaultSizePair();
  virtual bool isResizeableHorizontally();
  virtual bool isResizeableVertically();
  virtual void largestValidSizeWithin(int32_t* width, int32_t* height);
  virtual void nearestValidSize(int32_t* width, int32_t* height);
  void getNearestValidSize(int32_t& width, int32_t& height) override { nearestValidSize(&width, &height); }
  virtual bool nativeWindowResize(int32_t width, int32_t height);
  virtual bool onHostKeyEvent(bool isKeyUp, int32_t key);
  virtual void setUpdateMargin(int32_t pixels) { updateMargin_ = pixels; }
  virtual void collectDrawLists();
  virtual void* compositeUserData() { return uiContext_->getCompositeUserData(); }
  virtual void onDraw(int32_t pixelFormat);
  virtual void recomputeDirtyAreas();
  virtual void computeUpdateAreas();
  virtual ImageRef<RGBA8> onResized(int32_t width, int32_t height);
  virtual void renderRawElements();
  virtual void renderPBRElements();
  virtual void compositeAreas(const ImageRef<RGBA8>& composited);
  virtual void regenerateMipmaps();
  // The window areas from the final image to the window buffer, in the window's byte
  // order and through the deferred grading, in one pass.
  virtual void copyToWindowBuffer(int32_t pixelFormat);

  // Reached by widgets and through the context; runs while the window exists.
  bool requestUIResize(int32_t width, int32_t height) override;

  ICompositor& compositor();
  UIContext& uiContext() const { return *uiContext_; }
  window::IWindow* window() const { return window_; }
  window::IWindowListener& windowListener() { return windowListener_; }
  IntRect uiRect() const { return uiRect_; }
  UISize uiSize() const override { return {uiWidth_, uiHeight_}; }
  UISize windowSize() const override { return {windowWidth_, windowHeight_}; }

 protected:
  // Runs a group of elements' drawing on the pool; each group is pairwise disjoint.
  template <typename Draw>
  void drawInGroups(Vec<UIElement*>& list, uint32_t aloneFlag, const Vec<IntRect>& areas, int32_t width,
                    int32_t height, Draw& draw);

  client::IClient* client_ = nullptr;
  ICompositor* compositor_ = nullptr;

  class WindowListener final : public window::IWindowListener {
   public:
    explicit WindowListener(GUIGraphics& root) : root_(root) {}
    bool onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, MouseState state) override;
    bool onMouseRelease(int32_t x, int32_t y, int32_t button, MouseState state) override;
    bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, MouseState state) override;
    bool onMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy, MouseState state) override;
    bool onKeyDown(int32_t key) override;
    bool onKeyUp(int32_t key) override;
    void onDraw(int32_t pixelFormat) override { root_.onDraw(pixelFormat); }
    ImageRef<RGBA8> onResized(int32_t width, int32_t height) override { return root_.onResized(width, height); }
    void recomputeDirtyAreas() override { root_.recomputeDirtyAreas(); }
    IntRect getDirtyRectangle() override;
    void onMouseCaptureCancelled() override;
    void onMouseExitedWindow() override;
    void onAnimate(double dt, double time) override { root_.animateTree(dt, time); }
    MouseCursor getMouseCursor() override;

   private:
    GUIGraphics& root_;
  };
  WindowListener windowListener_;
  window::IWindow* window_ = nullptr;
  ThreadPool* threadPool_;
  SizeConstraints sizeConstraints_;
  int32_t windowWidth_, windowHeight_;
  int32_t requestedWidth_, requestedHeight_;
  int32_t uiWidth_, uiHeight_;
  IntRect uiRect_;
  bool firstResizePending_ = true;
  bool clearWindowPending_ = false;
  bool fullWindowDirty_ = false;
  Mipmap<RGBA8> diffuseMap_;
  Mipmap<L16> depthMap_;
  Mipmap<RGBA8> materialMap_;
  // Rectangles of the frame pipeline, UI coordinates unless noted.
  Vec<IntRect> rawRects_;           // pulled from the raw list since the last frame
  Vec<IntRect> pbrRects_;           // pulled from the PBR list (plus the visible UI after a resize)
  Vec<IntRect> overlapScratch_;
  Vec<IntRect> diffuseMipAreas_;
  Vec<IntRect> depthMipAreas_;
  Vec<IntRect> pbrGrownAreas_;      // pbrRects grown by the margin, clipped to the UI
  Vec<IntRect> compositeAreas_;     // pbrGrownAreas made disjoint: the areas to relight
  Vec<IntRect> tiles_;              // compositeAreas cut into tiles of at most 64 x 64
  Vec<IntRect> rawAreaSources_;     // pbrGrownAreas followed by rawRects
  Vec<IntRect> rawAreas_;           // the disjoint areas of finalImage to rebuild
  Vec<IntRect> windowAreaSources_;  // rawAreaSources in window coordinates, clipped to uiRect
  Vec<IntRect> windowAreas_;        // the disjoint areas to copy to the window buffer
  Vec<UIElement*> rawDrawList_;
  Vec<UIElement*> pbrDrawList_;
  Vec<UIElement*> drawListScratch_;
  Vec<UIElement*> groupDrawing_;  // the members of a draw group that have areas to draw
  int32_t updateMargin_ = 20;
  OwnedImage<RGBA8> compositedImage_;
  // RGBA: the lit image with the raw layer over it, before the deferred grading.
  OwnedImage<RGBA8> finalImage_;
  // The frame's last raw element when it only grades through channel tables: it is not
  // drawn, its tables are applied inside its clipped rectangle on the way to the window.
  struct DeferredGrading {
    const UIElement* element = nullptr;
    const uint8_t* tables = nullptr;
    IntRect area;  // UI coordinates
  };
  DeferredGrading grading_;
  WindowPixelWriter windowPixels_;
  // windowWidth x (windowHeight + 1) pixels in the window's byte order, 16-byte aligned.
  RGBA8* windowBuffer_ = nullptr;
  std::atomic<uint8_t> captureRequested_{0};

 private:
  UIElement* rootElement() override { return this; }
  const SizeConstraints& sizeConstraints() const override { return sizeConstraints_; }
  void requestScreenCapture() override { captureRequested_.exchange(1, std::memory_order_acq_rel); }
  void chooseDeferredGrading();
  // Row y of the final image from x0 to x1 (UI coordinates) into window pixels at `to`.
  void writeWindowRow(int32_t y, int32_t x0, int32_t x1, RGBA8* to) const;
  void captureScreen(int32_t pixelFormat);
  ThreadPool& threadPool() override { return *threadPool_; }
};

// Appends the effectively visible subtree's elements to the raw and PBR lists by their
// layer flags, in tree pre-order; an invisible element is skipped with its subtree.
void gatherDrawLists(UIElement& element, Vec<UIElement*>& rawList, Vec<UIElement*>& pbrList);

// How many elements from list[first] on may draw at the same time: a run whose rectangles
// are pairwise disjoint (an empty rectangle never conflicts), ended by an element with
// aloneFlag, which also forms a group of its own.
size_t drawGroupSize(const Vec<UIElement*>& list, size_t first, uint32_t aloneFlag);

}  // namespace vexel::gui
