#pragma once
// A flat slider showing one frame of a film strip on the raw layer, the frame chosen by the
// value. It moves by vertical drags (or horizontal ones, for a sideways slider) and the wheel;
// alt or a double click resets.
#include <cstdint>

#include "vexel/flatwidgets/filmstrip.h"
#include "vexel/gui/element.h"
#include "vexel/pbrwidgets/widgetbehaviour.h"

namespace vexel::flatwidgets {

class UIFilmstripSlider : public gui::UIElement {
 public:
  using Param = pbrwidgets::ParamRef<pbrwidgets::ParamKinds::floatKind>;

  int32_t horizontal = 0;  // non-zero: runs left to right, else bottom to top
  float dragSensitivity = 0.25f;
  float wheelSteps = 30.0f;

  // The strip (frames stacked top to bottom) is not owned; frameCount must be at least 1.
  UIFilmstripSlider(gui::UIContext* context, Param param, const OwnedImage<RGBA8>* strip, int32_t frameCount);

  void onReflow() override;
  void onMouseEnter() override;
  void onMouseExit() override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const gui::MouseState& s) override;
  bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const gui::MouseState& s) override;
  void onBeginDrag() override;
  void onStopDrag() override;
  void onMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, const gui::MouseState& s) override;
  void drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) override;

  void disable() { disabled_ = true; }
  const FilmStrip& strip() const { return strip_; }

 private:
  Param param_;
  pbrwidgets::RedrawOnChange listener_;
  FilmStrip strip_;
  pbrwidgets::DragClamps clamps_;
  bool disabled_ = false;
};

}  // namespace vexel::flatwidgets
