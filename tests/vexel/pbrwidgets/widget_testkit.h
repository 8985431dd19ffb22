#pragma once
// Widgets under test: parameters whose host command records every begin, automate and end
// in one log with their listeners, and a small editor root opened on the headless window,
// on a flat lit background, through which tests inject events and render frames.
#include <cstdint>
#include <string>
#include <vector>

#include "vexel/client/test_client.h"
#include "vexel/core/object.h"
#include "vexel/graphics/draw.h"
#include "vexel/gui/context.h"
#include "vexel/gui/graphics.h"
#include "vexel/gui/legacypbr.h"
#include "vexel/window/headlesswindow.h"
#include "vexel/window/messagetranslation.h"
#include "vexel/window/pixelformat.h"

namespace vexel::pbrwidgets::testkit {

using client::BoolParameter;
using client::FloatParameter;
using client::IntegerParameter;
using client::LinearFloatParameter;
using client::Parameter;
using client::testing::EventLog;
using graphics::ImageRef;
using graphics::IntRect;
using graphics::L16;
using graphics::OwnedImage;
using graphics::RGBA8;

// Parameters of a client whose host command writes "host begin 7", "host automate 7 0.5" and
// "host end 7" into `log`. They outlive every widget built after them.
class ParamHost {
 public:
  ParamHost() { client->setHostCommand(&host); }
  ~ParamHost() {
    for (Parameter* p : params_) destroyObject(p);
  }
  ParamHost(const ParamHost&) = delete;
  ParamHost& operator=(const ParamHost&) = delete;

  LinearFloatParameter* addFloat(double min = 0.0, double max = 1.0, double def = 0.5) {
    return add(createObject<LinearFloatParameter>(nextIndex(), "Float", "", min, max, def));
  }
  IntegerParameter* addInteger(int32_t min, int32_t max, int32_t def) {
    return add(createObject<IntegerParameter>(nextIndex(), "Integer", "", min, max, def));
  }
  BoolParameter* addBool(bool def = false) { return add(createObject<BoolParameter>(nextIndex(), "Bool", def)); }

  // Listeners log "<name> changed 7" and the like into the same log.
  client::testing::RecordingListener* listen(Parameter* p, const char* name = "listener") {
    listeners_.emplace_back(name, log);
    p->addListener(&listeners_.back());
    return &listeners_.back();
  }
  // The log since the last call.
  EventLog take() {
    EventLog out;
    out.swap(log);
    return out;
  }

  EventLog log;
  client::testing::RecordingHostCommand host{log};
  client::testing::ClientHolder client;

 private:
  int32_t nextIndex() { return int32_t(params_.size()); }
  template <typename P>
  P* add(P* p) {
    p->setClient(client.client);
    params_.push_back(p);
    return p;
  }
  std::vector<Parameter*> params_;
  std::vector<client::testing::RecordingListener> listeners_ = [] {
    std::vector<client::testing::RecordingListener> v;
    v.reserve(16);  // listeners are registered by address
    return v;
  }();
};

constexpr RGBA8 kBackgroundColour{118, 121, 126, 0};
constexpr RGBA8 kBackgroundMaterial{150, 40, 110, 255};
constexpr L16 kBackgroundDepth = 15000;

// The editor root of the widget tests: a flat background lit like the plug-in's editor.
// Extra plates (the baked buttons of a push-button row) are raised from it.
class WidgetGUI : public gui::GUIGraphics {
 public:
  explicit WidgetGUI(int32_t width = 240, int32_t height = 160)
      : GUIGraphics(freeSize(width, height), gui::ElementFlags::pbr) {}

  template <typename W>
  W* place(W* widget, const IntRect& r) {
    widget->setPosition(r);
    addChild(widget);
    return widget;
  }
  void addPlate(const IntRect& r) { plates.push_back(r); }

  gui::ICompositor* createCompositor(ThreadPool& pool) override {
    auto* c = createObject<gui::PBRCompositor>(pool);
    c->setLight1Color({0.28665f, 0.2646f, 0.24255f});
    c->setLight2Direction({-0.4380407f, 0.8760814f, 0.2014987f});
    c->setLight2Color({0.46494f, 0.49077f, 0.5166f});
    c->setLight3Direction({0.0f, 0.9950371f, 0.09950372f});
    c->setLight3Color({0.189f, 0.189f, 0.189f});
    c->setAmbientOcclusionAmount(0.04725f);
    c->setSkyboxAmount(0.63f);
    return c;
  }

  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t count, const IntRect* areas) override {
    for (int32_t i = 0; i < count; ++i) {
      const IntRect& a = areas[i];
      graphics::fillRectAlpha(diffuse, a.x0, a.y0, a.x1, a.y1, kBackgroundColour, 1.0f);
      graphics::fillRectAlphaL16(depth, a.x0, a.y0, a.x1, a.y1, kBackgroundDepth, 1.0f);
      graphics::fillRectAlpha(material, a.x0, a.y0, a.x1, a.y1, kBackgroundMaterial, 1.0f);
      for (const IntRect& p : plates) {
        const IntRect c = p.intersected(a);
        if (c.empty()) continue;
        graphics::fillRectAlpha(diffuse, c.x0, c.y0, c.x1, c.y1, {150, 153, 160, 0}, 1.0f);
        graphics::fillRectAlphaL16(depth, c.x0, c.y0, c.x1, c.y1, 40000, 1.0f);
      }
    }
  }

  window::HeadlessWindow& headless() { return *static_cast<window::HeadlessWindow*>(window()); }
  // Opens the headless window at the UI's size and renders the first frame.
  void open() {
    openUI(nullptr, nullptr, nullptr, gui::WindowBackend::headless);
    frame();
  }
  // One timer period, then the paint it asked for.
  bool frame() {
    headless().advanceClock(15);
    headless().tick();
    return headless().paint();
  }
  // Frames until nothing is left to paint; false when the widgets never settle.
  bool settle(int32_t maxFrames = 400) {
    for (int32_t i = 0; i < maxFrames; ++i)
      if (!frame()) return true;
    return false;
  }
  // The tick's first step: the parameter changes since the last tick reach their widgets.
  void settleChanges() { uiContext().pendingChanges().settle(); }
  // What the PBR dirty list holds, taken out of it.
  std::vector<IntRect> takePBRDirty() {
    Vec<IntRect> rects;
    uiContext().pbrDirty().pullAll(rects);
    return {rects.begin(), rects.end()};
  }
  // The screen as RGBA.
  void screen(OwnedImage<RGBA8>& rgba) {
    const ImageRef<RGBA8> s = headless().screen();
    rgba.setSize(s.width, s.height);
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x) rgba.at(x, y) = window::fromPixelFormat(s.at(x, y), headless().pixelFormat());
  }

  // Pointer in window coordinates (the UI fills the window).
  void move(int32_t x, int32_t y, uint32_t keys = 0, bool alt = false) { headless().mouseMove(x, y, keys, alt); }
  void press(uint32_t keys = 0, bool alt = false) {
    headless().mouseDown(gui::MouseButton::left, keys | window::MouseKeyFlags::left, alt);
  }
  void release() { headless().mouseUp(gui::MouseButton::left); }
  void click(int32_t x, int32_t y, uint32_t keys = 0, bool alt = false) {
    move(x, y, keys, alt);
    press(keys, alt);
    release();
  }
  bool wheel(int32_t x, int32_t y, int32_t notches, uint32_t keys = 0) {
    return headless().mouseWheel(x, y, int16_t(notches * 120), keys);
  }

  std::vector<IntRect> plates;

 private:
  static gui::SizeConstraints freeSize(int32_t w, int32_t h) {
    gui::SizeConstraints c;
    c.kind = gui::SizeConstraintsKind::freeSize;
    c.defaultWidth = w;
    c.defaultHeight = h;
    c.minWidth = c.minHeight = 1;
    c.maxWidth = c.maxHeight = 4096;
    return c;
  }
};

// The three maps at one size, cleared to zero, for drawing a widget on the element API.
struct Maps {
  OwnedImage<RGBA8> diffuse, material;
  OwnedImage<L16> depth;
  Maps(int32_t width, int32_t height) {
    diffuse.setSize(width, height);
    material.setSize(width, height);
    depth.setSize(width, height);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        diffuse.at(x, y) = material.at(x, y) = {0, 0, 0, 0};
        depth.at(x, y) = 0;
      }
  }
  explicit Maps(int32_t side) : Maps(side, side) {}
  void draw(gui::UIElement& e, const IntRect& area) { e.drawPBR(diffuse.view(), depth.view(), material.view(), 1, &area); }
};

inline bool contains(const std::vector<IntRect>& rects, const IntRect& r) {
  for (const IntRect& x : rects)
    if (x.contains(r)) return true;
  return false;
}

}  // namespace vexel::pbrwidgets::testkit
