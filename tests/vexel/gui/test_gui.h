#pragma once
// A small editor for tests and benchmarks: the root with the placeholder checker, two
// overlapping PBR plates, a lamp that draws alone, a raw and a PBR buffered element and a
// text label, all on the editor's own size constraints. The plates log the events they receive.
#include <cstdint>

#include "vexel/core/object.h"
#include "vexel/graphics/draw.h"
#include "vexel/graphics/font.h"
#include "vexel/gui/bufferedelement.h"
#include "vexel/gui/compositor.h"
#include "vexel/gui/graphics.h"
#include "vexel/gui/legacypbr.h"
#include "vexel/window/headlesswindow.h"
#include "vexel/gui/element_testkit.h"
#include "gui_fixtures.h"  // generated: kInterfaceFont

namespace vexel::gui::testkit {

// The plug-in's constraints: one of fifteen scales 0.75 .. 2.5 of 824 x 584.
inline SizeConstraints editorConstraints() {
  SizeConstraints c;
  c.kind = SizeConstraintsKind::scaleList;
  c.defaultWidth = 824;
  c.defaultHeight = 584;
  c.scaleCountX = 15;
  for (int32_t i = 0; i < 15; ++i) c.scalesX[i] = 0.75f + 0.125f * float(i);
  return c;
}

// Forwards to the editor's compositor and counts what it is asked to light.
class CountingCompositor final : public ICompositor {
 public:
  explicit CountingCompositor(ThreadPool& pool) : inner_(createObject<PBRCompositor>(pool)) {}
  ~CountingCompositor() override { destroyObject(inner_); }
  void resizeBuffers(int32_t w, int32_t h, int32_t tw, int32_t th) override { inner_->resizeBuffers(w, h, tw, th); }
  void compositeTile(const ImageRef<RGBA8>& finalImage, int32_t tileCount, const IntRect* tiles,
                     const Mipmap<RGBA8>& diffuse, const Mipmap<RGBA8>& material, const Mipmap<L16>& depth,
                     void* userData) override {
    ++calls;
    tilesLit += tileCount;
    inner_->compositeTile(finalImage, tileCount, tiles, diffuse, material, depth, userData);
  }
  int calls = 0;
  int64_t tilesLit = 0;

 private:
  PBRCompositor* inner_;
};

// Calls fn(view of the area, offset of the element's origin in it) for every area.
template <typename P, typename Fn>
void forEachArea(const ImageRef<P>& image, int32_t count, const IntRect* areas, Fn fn) {
  for (int32_t i = 0; i < count; ++i) fn(image.crop(areas[i]), -areas[i].x0, -areas[i].y0);
}

constexpr L16 kFlatDepth = 15000;
constexpr L16 kPixelOfHeight = 4655;

// A raised plate with a dome in the middle; logs its events like any LoggingElement.
class Plate : public LoggingElement {
 public:
  Plate(UIContext* context, const char* name, EventLog* log, RGBA8 colour, RGBA8 material)
      : LoggingElement(context, name, log, ElementFlags::pbr), colour_(colour), material_(material) {}

  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t count, const IntRect* areas) override {
    ++pbrDraws;
    const float w = float(width()), h = float(height());
    forEachArea(diffuse, count, areas, [&](ImageRef<RGBA8> d, int32_t ox, int32_t oy) {
      graphics::fillRectAlpha(d, ox, oy, ox + width(), oy + height(), colour_, 1.0f);
      graphics::fillRectFloat(d, float(ox) + 6.5f, float(oy) + 6.5f, float(ox) + w - 6.5f, float(oy) + 12.0f,
                              {250, 250, 250, 0}, 0.6f);
    });
    forEachArea(depth, count, areas, [&](ImageRef<L16> z, int32_t ox, int32_t oy) {
      graphics::fillRectAlphaL16(z, ox, oy, ox + width(), oy + height(), kFlatDepth + 3 * kPixelOfHeight, 1.0f);
      graphics::fillSoftDiscL16(z, float(ox) + w / 2, float(oy) + h / 2, h / 6, h / 3,
                                kFlatDepth + 9 * kPixelOfHeight, 1.0f);
    });
    forEachArea(material, count, areas, [&](ImageRef<RGBA8> m, int32_t ox, int32_t oy) {
      graphics::fillRectAlpha(m, ox, oy, ox + width(), oy + height(), material_, 1.0f);
    });
  }
  int pbrDraws = 0;

 private:
  RGBA8 colour_, material_;
};

// An emissive disc; its drawing must run alone.
class Lamp : public UIElement {
 public:
  explicit Lamp(UIContext* context) : UIElement(context, ElementFlags::pbr | ElementFlags::pbrAlone) {}
  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t count, const IntRect* areas) override {
    const float r = float(width()) / 2;
    forEachArea(diffuse, count, areas, [&](ImageRef<RGBA8> d, int32_t ox, int32_t oy) {
      graphics::fillSector(d, float(ox) + r, float(oy) + r, 0, r - 2, 0, 6.2831853f, {255, 150, 40, 255});
    });
    forEachArea(depth, count, areas, [&](ImageRef<L16> z, int32_t ox, int32_t oy) {
      graphics::fillSoftDiscL16(z, float(ox) + r, float(oy) + r, r / 2, r, kFlatDepth + 6 * kPixelOfHeight, 1.0f);
    });
    forEachArea(material, count, areas, [&](ImageRef<RGBA8> m, int32_t ox, int32_t oy) {
      graphics::fillSector(m, float(ox) + r, float(oy) + r, 0, r, 0, 6.2831853f, {40, 0, 255, 255});
    });
  }
};

// A badge on the raw layer: opaque inside, half transparent at its 3-pixel rim.
class Badge : public UIBufferedElementRaw {
 public:
  explicit Badge(UIContext* context) : UIBufferedElementRaw(context, ElementFlags::raw) {}
  void drawBufferedRaw(const ImageRef<RGBA8>& colour, const ImageRef<L8>& opacity) override {
    ++bufferDraws;
    for (int32_t y = 0; y < colour.height; ++y)
      for (int32_t x = 0; x < colour.width; ++x) {
        const bool rim = x < 3 || y < 3 || x >= colour.width - 3 || y >= colour.height - 3;
        colour.at(x, y) = (x / 12) % 2 ? RGBA8{250, 210, 60, 255} : RGBA8{30, 40, 160, 255};
        opacity.at(x, y) = rim ? 128 : 255;
      }
  }
  int bufferDraws = 0;
};

// A groove pressed into the maps from buffers of its own.
class Groove : public UIBufferedElementPBR {
 public:
  explicit Groove(UIContext* context) : UIBufferedElementPBR(context, ElementFlags::pbr) {}
  void drawBufferedPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
                       const ImageRef<L8>& diffuseOpacity, const ImageRef<L8>& depthOpacity,
                       const ImageRef<L8>& materialOpacity) override {
    ++bufferDraws;
    for (int32_t y = 4; y < diffuse.height - 4; ++y)
      for (int32_t x = 4; x < diffuse.width - 4; ++x) {
        diffuse.at(x, y) = {60, 62, 70, 0};
        depth.at(x, y) = kFlatDepth - 2 * kPixelOfHeight;
        material.at(x, y) = {220, 20, 128, 255};
        diffuseOpacity.at(x, y) = depthOpacity.at(x, y) = materialOpacity.at(x, y) = 255;
      }
  }
  int bufferDraws = 0;
};

// One line of text on the raw layer, redrawn in every area it is given.
class TextLabel : public UIElement {
 public:
  TextLabel(UIContext* context, graphics::Font& font, const char* text)
      : UIElement(context, ElementFlags::raw), font_(font), text_(text) {}
  void drawRaw(const ImageRef<RGBA8>& image, int32_t count, const IntRect* areas) override {
    for (int32_t i = 0; i < count; ++i)
      graphics::fillText(image, font_, text_, 15.0f, 0.0f, {235, 235, 225, 255}, 4.0f, float(height()) / 2,
                         graphics::HorizontalPlacement::left, graphics::VerticalPlacement::centre, areas[i]);
  }

 private:
  graphics::Font& font_;
  const char* text_;
};

// The root of the test editor; its base draws the placeholder checker.
class TestGUI : public GUIGraphics {
 public:
  // A root without layer flags draws nothing itself, and marks nothing when it is resized.
  explicit TestGUI(EventLog* log, const SizeConstraints& c = editorConstraints(), uint32_t rootFlags = ElementFlags::pbr)
      : GUIGraphics(c, rootFlags), log_(log) {
    plateA = addPlate("A", {100, 100, 300, 260}, 0, {200, 60, 50, 0}, {90, 0, 200, 255});
    plateB = addPlate("B", {220, 180, 420, 340}, 1, {60, 110, 200, 0}, {40, 255, 128, 255});
    plateA->clickResult = ClickResult::startDrag;
    plateA->handlesWheel = true;
    plateB->clickResult = ClickResult::handledTakeFocus;
    lamp = place(createObject<Lamp>(&uiContext()), {500, 320, 580, 400}, 2);
    badge = place(createObject<Badge>(&uiContext()), {440, 40, 600, 100}, 3);
    groove = place(createObject<Groove>(&uiContext()), {440, 150, 600, 190}, 0);
    label = place(createObject<TextLabel>(&uiContext(), font, "Halverd test editor: raw text"),
                  {96, 360, 420, 384}, 4);
  }

  ICompositor* createCompositor(ThreadPool& pool) override {
    counting = createObject<CountingCompositor>(pool);
    return counting;
  }
  void onScreenCapture(const ImageRef<RGBA8>&, int32_t, const ImageRef<RGBA8>&, const ImageRef<L16>&,
                       const ImageRef<RGBA8>&) override {
    ++captures;
  }

  window::HeadlessWindow& headless() { return *static_cast<window::HeadlessWindow*>(window()); }
  // Opens through the headless back-end and renders the first frame.
  void openAndRender(client::IClient* client = nullptr) {
    openUI(nullptr, nullptr, client, WindowBackend::headless);
    frame();
  }
  // One timer period: tick, then paint what it invalidated.
  bool frame() {
    headless().advanceClock(15);
    headless().tick();
    return headless().paint();
  }

  const Vec<IntRect>& pbrRects() const { return pbrRects_; }
  const Vec<IntRect>& rawRects() const { return rawRects_; }
  const Vec<IntRect>& pbrGrownAreas() const { return pbrGrownAreas_; }
  const Vec<IntRect>& compositeAreasList() const { return compositeAreas_; }
  const Vec<IntRect>& rawAreas() const { return rawAreas_; }
  const Vec<IntRect>& windowAreaSources() const { return windowAreaSources_; }
  const Vec<IntRect>& windowAreas() const { return windowAreas_; }
  const Vec<IntRect>& tiles() const { return tiles_; }
  const Vec<IntRect>& diffuseMipAreas() const { return diffuseMipAreas_; }
  const Vec<IntRect>& depthMipAreas() const { return depthMipAreas_; }
  const Vec<UIElement*>& rawDrawList() const { return rawDrawList_; }
  const Vec<UIElement*>& pbrDrawList() const { return pbrDrawList_; }
  const OwnedImage<RGBA8>& finalImage() const { return finalImage_; }
  const OwnedImage<RGBA8>& compositedImage() const { return compositedImage_; }
  Mipmap<L16>& depthMap() { return depthMap_; }
  Mipmap<RGBA8>& diffuseMap() { return diffuseMap_; }
  bool clearWindowPending() const { return clearWindowPending_; }
  bool fullWindowDirty() const { return fullWindowDirty_; }
  int32_t updateMargin() const { return updateMargin_; }
  void addPBRRect(const IntRect& r) { pbrRects_.push(r); }
  void addRawRect(const IntRect& r) { rawRects_.push(r); }

  Plate* plateA;
  Plate* plateB;
  Lamp* lamp;
  Badge* badge;
  Groove* groove;
  TextLabel* label;
  CountingCompositor* counting = nullptr;
  int captures = 0;
  // Built before the constructor's body places the label; destroyed before the label,
  // which never draws while being destroyed.
  graphics::Font font{kInterfaceFontSize, kInterfaceFont};

 private:
  Plate* addPlate(const char* name, const IntRect& r, int32_t z, RGBA8 colour, RGBA8 material) {
    return place(createObject<Plate>(&uiContext(), name, log_, colour, material), r, z);
  }
  template <typename E>
  E* place(E* e, const IntRect& r, int32_t z) {
    e->setPosition(r);
    e->setZOrder(z);
    addChild(e);
    return e;
  }

  EventLog* log_;
};

}  // namespace vexel::gui::testkit
