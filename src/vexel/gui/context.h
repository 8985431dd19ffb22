#pragma once
// Per-editor state shared by every element: focus, drag and hover, the two dirty lists,
// the root, user pointer slots, the scratch of the z sort and the widgets' parameter
// listeners. Code outside the tree reaches the editor through IUIContext.
#include <atomic>
#include <cstdint>

#include "vexel/client/listenergroup.h"
#include "vexel/core/vec.h"
#include "vexel/gui/dirtyrectlist.h"
#include "vexel/gui/pendingchanges.h"
#include "vexel/gui/sizeconstraints.h"

namespace vexel {
class ThreadPool;
}

namespace vexel::gui {

class UIElement;

struct UISize {
  int32_t width = 0;
  int32_t height = 0;
  friend constexpr bool operator==(const UISize&, const UISize&) = default;
};

// What the context asks of the editor root; the root implements it.
class IUIRoot {
 public:
  virtual UIElement* rootElement() = 0;
  virtual const SizeConstraints& sizeConstraints() const = 0;
  virtual UISize uiSize() const = 0;
  virtual UISize windowSize() const = 0;
  virtual bool requestUIResize(int32_t width, int32_t height) = 0;
  // Any thread: sets the capture flag that the next frame consumes.
  virtual void requestScreenCapture() = 0;
  virtual ThreadPool& threadPool() = 0;

 protected:
  ~IUIRoot() = default;
};

class IUIContext {
 public:
  virtual float getUIScale() = 0;
  virtual float getUIScaleInv() = 0;
  virtual UISize getDefaultUISize() = 0;
  virtual int32_t getDefaultUIWidth() = 0;
  virtual int32_t getDefaultUIHeight() = 0;
  virtual UISize getUISize() = 0;
  virtual UISize getWindowSize() = 0;
  virtual UISize getWindowSizeInUIUnits() = 0;
  virtual bool requestUIResize(int32_t width, int32_t height) = 0;
  virtual void requestScreenCapture() = 0;
  virtual void getNearestValidSize(int32_t* width, int32_t* height) = 0;
  virtual bool isUIResizable() = 0;
  virtual uint64_t& getSharedValue() = 0;
  virtual ThreadPool& getThreadPool() = 0;
  virtual void* getCompositeUserData() = 0;
  // Slots 0 to 15; other indices are ignored (set) or give null (get).
  virtual void setUserPointer(int32_t index, void* pointer) = 0;
  virtual void* getUserPointer(int32_t index) = 0;
  virtual UIElement* getRoot() = 0;
  // "__ROOT__" names the root; null gives null.
  virtual UIElement* getElementById(const char* text) = 0;
  virtual void setFocused(UIElement* element) = 0;
  virtual void clearFocus() = 0;

 protected:
  ~IUIContext() = default;
};

class UIContext final : public IUIContext {
 public:
  static constexpr int32_t kUserPointerCount = 16;

  // The root is not called during construction, so it may pass itself while its own
  // construction is still under way.
  explicit UIContext(IUIRoot* root);
  UIContext(const UIContext&) = delete;
  UIContext& operator=(const UIContext&) = delete;
  ~UIContext();

  float getUIScale() override { return 1.0f; }
  float getUIScaleInv() override { return 1.0f; }
  UISize getDefaultUISize() override;
  int32_t getDefaultUIWidth() override;
  int32_t getDefaultUIHeight() override;
  UISize getUISize() override;
  UISize getWindowSize() override;
  UISize getWindowSizeInUIUnits() override;
  bool requestUIResize(int32_t width, int32_t height) override;
  void requestScreenCapture() override;
  void getNearestValidSize(int32_t* width, int32_t* height) override;
  bool isUIResizable() override;
  uint64_t& getSharedValue() override { return sharedValue_; }
  ThreadPool& getThreadPool() override;
  void* getCompositeUserData() override { return compositeUserData_; }
  void setUserPointer(int32_t index, void* pointer) override;
  void* getUserPointer(int32_t index) override;
  UIElement* getRoot() override { return root_->rootElement(); }
  UIElement* getElementById(const char* text) override;
  void setFocused(UIElement* element) override;
  void clearFocus() override;

  UIElement* focused() const { return focused_; }
  UIElement* dragged() const { return dragged_; }
  UIElement* hovered() const { return hovered_; }
  // The old hovered element (if any) gets onMouseExit, then element becomes hovered and
  // gets onMouseEnter; nothing when it already is hovered. Null clears the hover.
  void setHovered(UIElement* element);
  // The dragged element (if any) gets onStopDrag and the slot is emptied.
  void stopDrag();
  // element becomes the dragged one and gets onBeginDrag; the caller stopped any old drag.
  void beginDrag(UIElement* element);

  // A key goes to the focused element first; when it declines, the tree walk from the
  // root offers it again, to that element too.
  bool offerKeyDown(int32_t key);
  bool offerKeyUp(int32_t key);

  DirtyRectList& pbrDirty() { return pbrDirty_; }
  DirtyRectList& rawDirty() { return rawDirty_; }
  Vec<UIElement*>& sortScratch() { return sortScratch_; }
  // Every parameter listener of the tree's widgets; the root holds it while it builds them.
  client::ListenerGroup& parameterListeners() { return parameterListeners_; }
  // The widgets' parameter notices waiting for the tick.
  PendingChanges& pendingChanges() { return pendingChanges_; }

 private:
  UIElement* focused_ = nullptr;
  UIElement* dragged_ = nullptr;
  UIElement* hovered_ = nullptr;
  DirtyRectList pbrDirty_;
  DirtyRectList rawDirty_;
  IUIRoot* root_;
  uint64_t sharedValue_ = 0;
  Vec<UIElement*> sortScratch_;
  client::ListenerGroup parameterListeners_;
  PendingChanges pendingChanges_;
  void* userPointers_[kUserPointerCount] = {};
  void* compositeUserData_ = nullptr;  // never set in this system; owned
};

}  // namespace vexel::gui
