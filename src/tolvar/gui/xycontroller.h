#pragma once
// A pad that edits two float parameters at once: the handle's horizontal position is one
// normalized value, its height (upwards) the other. It draws on the raw layer over the pad
// the background shows: a glowing handle, a fainter ghost where a click would put it, guide
// lines while one axis is held and a faint wash. An optional bool parameter enables what
// the pad controls; the first click switches it on.
#include <cstdint>
#include <optional>

#include "vexel/client/params.h"
#include "vexel/gui/element.h"
#include "vexel/pbrwidgets/widgetbehaviour.h"

namespace tolvar::gui {

using vexel::client::BoolParameter;
using vexel::client::FloatParameter;
using vexel::graphics::ImageRef;
using vexel::graphics::IntRect;
using vexel::graphics::RGBA8;
using vexel::gui::MouseState;

class UIXYController : public vexel::gui::UIElement {
 public:
  float margin = 4.0f;  // pixels between each edge and the handle's travel
  RGBA8 handleColor{220, 220, 255, 0};
  float handleRadius = 3.0f;
  float handleOpacity = 0.75f;
  bool drawGlow = true;
  bool axisLocking = false;  // right-button gestures move one axis only
  RGBA8 guideColor{220, 220, 255, 0};
  float guideOpacity = 1.0f;
  float guideThickness = 0.01f;  // of the element's height
  float guideInset = 0.1f;       // distance of the guide's ends from the edges, of the height

  // The parameters are not owned; enable may be null.
  UIXYController(vexel::gui::UIContext* context, FloatParameter* x, FloatParameter* y, BoolParameter* enable);

  void onMouseEnter() override;
  void onMouseExit() override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& s) override;
  void onMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy, const MouseState& s) override;
  void onStopDrag() override;
  void onMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, const MouseState& s) override;
  void drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) override;

  // Both ends included.
  bool isInsideInclusive(int32_t x, int32_t y) const;
  // Normalized values of an element pixel, each clamped to [0, 1].
  float normalizedX(float x) const;
  float normalizedY(float y) const;
  // Element pixel of normalized values, inside the travel.
  float pixelX(float normalized) const;
  float pixelY(float normalized) const;
  bool lockX() const { return lockX_; }  // only Y moves in this gesture
  bool lockY() const { return lockY_; }  // only X moves

 private:
  void setTargets(float x, float y);

  FloatParameter* paramX_;
  FloatParameter* paramY_;
  BoolParameter* paramEnable_;
  vexel::pbrwidgets::RedrawOnChange listenerX_;
  vexel::pbrwidgets::RedrawOnChange listenerY_;
  std::optional<vexel::pbrwidgets::RedrawOnChange> listenerEnable_;
  int32_t mouseX_ = -1;
  int32_t mouseY_ = -1;
  bool lockX_ = false;
  bool lockY_ = false;
};

}  // namespace tolvar::gui
