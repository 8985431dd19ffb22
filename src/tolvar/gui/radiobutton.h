#pragma once
// Every value of an integer parameter as one row of a vertical list, each with a small LED in
// the PBR maps whose inner disc glows in when its row is selected. A click selects a row, the
// wheel steps through the values with wrap-around, the row under the mouse glows faintly.
#include <cstdint>

#include "vexel/core/vec.h"
#include "vexel/gui/element.h"
#include "vexel/pbrwidgets/widgetbehaviour.h"

namespace tolvar::gui {

using vexel::graphics::ImageRef;
using vexel::graphics::IntRect;
using vexel::graphics::L16;
using vexel::graphics::RGBA8;
using vexel::gui::MouseState;

class UIRadioButtonSet : public vexel::gui::UIElement {
 public:
  uint8_t litColor[3] = {200, 230, 255};
  float ledRadius = 5.0f;
  RGBA8 ledColor{120, 135, 148, 0};

  UIRadioButtonSet(vexel::gui::UIContext* context, vexel::client::IntegerParameter* param);

  void onMouseExit() override { setDirtyWhole(vexel::gui::UpdateKind::byFlags); }
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& s) override;
  bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const MouseState& s) override;
  void onMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy, const MouseState& s) override;
  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t areaCount, const IntRect* areas) override;
  void onAnimate(double dt, double time) override;

  int32_t rowCount() const { return param_.maximum() - param_.minimum() + 1; }
  int32_t rowHeight() const { return height() / rowCount(); }
  float rowAnimation(int32_t row) const { return animation_[size_t(row)]; }

 private:
  void drawRow(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               const IntRect& area, int32_t row, int32_t h, bool hovered, int32_t selected);

  vexel::client::IntegerParameter& param_;
  vexel::pbrwidgets::RedrawOnChange listener_;
  int32_t mouseY_ = 0;
  vexel::Vec<float> animation_;  // per row: 0 unlit, 1 fully lit
};

}  // namespace tolvar::gui
