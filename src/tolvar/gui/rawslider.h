#pragma once
// A flat slider drawn with the vector canvas on the raw layer: track, value bar from the
// origin to the value, a handle that grows while hovered or dragged, and an indicator where a
// click would jump to. An optional switch parameter greys it while false; a click enables it.
#include <cstdint>

#include "vexel/canvas/canvas.h"
#include "vexel/gui/element.h"
#include "vexel/pbrwidgets/widgetbehaviour.h"

namespace tolvar::gui {

using vexel::graphics::ImageRef;
using vexel::graphics::IntRect;
using vexel::graphics::RGBA8;

namespace RawSliderHandle {
enum : int32_t { circle = 0, rectangle = 1 };  // other values draw no handle
}  // namespace RawSliderHandle

struct Point {
  double x, y;
};

class UIRawSlider : public vexel::gui::UIElement {
 public:
  int32_t handleStyle = RawSliderHandle::circle;
  bool vertical = true;  // true: grows bottom to top, false: left to right
  RGBA8 trackColor{90, 90, 90, 255};
  RGBA8 valueColor{90, 90, 120, 255};
  RGBA8 draggedColor{255, 255, 0, 255};
  RGBA8 hoveredColor{255, 255, 255, 255};
  RGBA8 disabledColor{65, 65, 65, 255};
  RGBA8 indicatorColor{65, 65, 65, 255};
  float valueOrigin = 0.0f;
  float dragSensitivity = 1.0f;
  float trackWidth = 0.1f;   // fractions of the thickness T
  float restSize = 0.3f;
  float handleAspect = 1.7f;  // rectangular handle: half-length along the track per size
  float markHeight = 0.0f;
  RGBA8 markColor{255, 255, 255, 255};
  RGBA8 markDraggedColor{255, 255, 255, 255};
  float indicatorDistance = 0.6f;
  float activeSize = 0.3f;
  float animationRate = 8.0f;
  float wheelSteps = 30.0f;

  // The enable parameter may be null (always enabled). Neither parameter is owned.
  UIRawSlider(vexel::gui::UIContext* context, vexel::client::FloatParameter* param,
              vexel::client::BoolParameter* enable = nullptr);
  ~UIRawSlider() override;

  void onMouseEnter() override;
  void onMouseExit() override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick,
                       const vexel::gui::MouseState& s) override;
  bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const vexel::gui::MouseState& s) override;
  void onMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy, const vexel::gui::MouseState& s) override;
  void onStopDrag() override;
  void onMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, const vexel::gui::MouseState& s) override;
  void drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) override;
  void onAnimate(double dt, double time) override;

  // Geometry in element coordinates.
  Point pointOf(double t) const;
  double trackPosition(int32_t x, int32_t y) const;
  float animation() const { return animation_; }

 private:
  // Redraws on every change and edit notice of either parameter.
  class Listener final : public vexel::client::IParameterListener {
   public:
    explicit Listener(UIElement& owner) : owner_(owner) {}
    void onParameterChanged(vexel::client::Parameter*) override { mark(); }
    void onBeginParameterEdit(vexel::client::Parameter*) override { mark(); }
    void onEndParameterEdit(vexel::client::Parameter*) override { mark(); }

   private:
    void mark() { owner_.setDirtyWhole(vexel::gui::UpdateKind::byFlags); }
    UIElement& owner_;
  };

  float thickness() const;
  float margin() const;
  bool enabled() const;
  void drawHandle(Point at, float size, RGBA8 colour, bool withMark, RGBA8 markColour);
  void fillQuad(Point a, Point b, double k, RGBA8 colour);

  vexel::client::FloatParameter& param_;
  vexel::client::BoolParameter* enable_;
  Listener listener_{*this};
  vexel::canvas::Canvas canvas_;
  vexel::pbrwidgets::DragClamps clamps_;
  int32_t mouseX_ = 1000, mouseY_ = 1000;  // 1000, 1000: away
  float animation_ = 0.0f;
};

}  // namespace tolvar::gui
