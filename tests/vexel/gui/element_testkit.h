#pragma once
// Small element trees for tests: a root that answers the context's questions, and
// elements that log every event they receive and answer as configured.
#include <string>
#include <vector>

#include "vexel/core/object.h"
#include "vexel/gui/context.h"
#include "vexel/gui/element.h"
#include "vexel/gui/graphics.h"

namespace vexel::gui::testkit {

using EventLog = std::vector<std::string>;

class LoggingElement : public UIElement {
 public:
  LoggingElement(UIContext* context, const char* name, EventLog* log, uint32_t flags = ElementFlags::pbr)
      : UIElement(context, flags), log_(log), name_(name) {}

  int32_t clickResult = ClickResult::notHandled;
  bool handlesWheel = false;
  bool handlesKeys = false;
  int reflows = 0;

  void onMouseEnter() override { record("enter"); }
  void onMouseExit() override { record("exit"); }
  int32_t onMouseClick(int32_t x, int32_t y, int32_t, bool, const MouseState&) override {
    record("click " + std::to_string(x) + "," + std::to_string(y));
    return clickResult;
  }
  bool onMouseWheel(int32_t, int32_t, int32_t, int32_t wheelY, const MouseState&) override {
    record("wheel " + std::to_string(wheelY));
    return handlesWheel;
  }
  void onMouseMove(int32_t x, int32_t y, int32_t, int32_t, const MouseState&) override {
    record("move " + std::to_string(x) + "," + std::to_string(y));
  }
  void onBeginDrag() override { record("beginDrag"); }
  void onStopDrag() override { record("stopDrag"); }
  void onMouseDrag(int32_t x, int32_t y, int32_t, int32_t, const MouseState&) override {
    record("drag " + std::to_string(x) + "," + std::to_string(y));
  }
  void onFocusEnter() override { record("focusEnter"); }
  void onFocusExit() override { record("focusExit"); }
  bool onKeyDown(int32_t key) override {
    record("keyDown " + std::to_string(key));
    return handlesKeys;
  }
  bool onKeyUp(int32_t key) override {
    record("keyUp " + std::to_string(key));
    return handlesKeys;
  }
  void onAnimate(double, double) override { record("animate"); }
  void onReflow() override { ++reflows; }

 protected:
  EventLog* log_;

 private:
  void record(const std::string& event) { log_->push_back(name_ + " " + event); }

  std::string name_;
};

// The root of a test tree: a logging element covering the design area, with its context,
// which outlives the children as in the editor root (their destructors still use it).
class TestRoot : private GUIContextOwner, public LoggingElement, public IUIRoot {
 public:
  explicit TestRoot(EventLog* log, int32_t width = 200, int32_t height = 100)
      : GUIContextOwner(this), LoggingElement(uiContext_, "root", log) {
    constraints.kind = SizeConstraintsKind::freeSize;
    constraints.defaultWidth = width;
    constraints.defaultHeight = height;
    constraints.minWidth = constraints.minHeight = -1000;
    constraints.maxWidth = constraints.maxHeight = 100000;
    setPosition({0, 0, width, height});
  }

  // A child logging into the same log, placed and added to parent (the root by default).
  LoggingElement* add(const char* name, const IntRect& r, int32_t z = 0, UIElement* parent = nullptr,
                      uint32_t flags = ElementFlags::pbr) {
    auto* e = createObject<LoggingElement>(context(), name, log(), flags);
    e->setPosition(r);
    e->setZOrder(z);
    (parent ? parent : this)->addChild(e);
    return e;
  }
  EventLog* log() { return log_; }

  UIElement* rootElement() override { return this; }
  const SizeConstraints& sizeConstraints() const override { return constraints; }
  UISize uiSize() const override { return {width(), height()}; }
  UISize windowSize() const override { return window; }
  bool requestUIResize(int32_t w, int32_t h) override {
    resizeRequests.push_back({w, h});
    return true;
  }
  void requestScreenCapture() override { ++captureRequests; }
  ThreadPool& threadPool() override { return *pool; }

  SizeConstraints constraints;
  UISize window{640, 480};
  std::vector<UISize> resizeRequests;
  int captureRequests = 0;
  ThreadPool* pool = nullptr;
};

}  // namespace vexel::gui::testkit
