#pragma once
// A small button on the PBR layers that sets a float parameter to one stored value when
// clicked, so that the values engraved around a knob become presets. It shows a dot in
// the diffuse map whose alpha, the emission, makes it glow while hovered.
#include <cstdint>

#include "vexel/client/params.h"
#include "vexel/gui/element.h"

namespace tolvar::gui {

using vexel::client::FloatParameter;
using vexel::graphics::ImageRef;
using vexel::graphics::IntRect;
using vexel::graphics::L16;
using vexel::graphics::RGBA8;
using vexel::gui::MouseState;

enum class DotShape : int32_t { disc = 0, square = 1 };

class UIClickableValue : public vexel::gui::UIElement {
 public:
  RGBA8 colorIdle{80, 80, 80, 0};
  RGBA8 colorHovered{80, 255, 80, 100};
  float dotRadius = 3.0f;  // of the disc, or half the square's side, in pixels
  float dotOpacity = 1.0f;
  bool onlyWhenHovered = false;
  DotShape dotShape = DotShape::disc;

  // The parameter is not owned; it is not listened to, as the dot does not show its value.
  UIClickableValue(vexel::gui::UIContext* context, FloatParameter* param, float value);

  void onMouseEnter() override { setDirtyWhole(vexel::gui::UpdateKind::byFlags); }
  void onMouseExit() override { setDirtyWhole(vexel::gui::UpdateKind::byFlags); }
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& s) override;
  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t areaCount, const IntRect* areas) override;

  float value() const { return value_; }

 private:
  FloatParameter* param_;
  float value_;
};

}  // namespace tolvar::gui
