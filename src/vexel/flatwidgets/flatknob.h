#pragma once
// A flat knob showing one frame of a film strip on the raw layer, the frame chosen by the
// value. Only the circle inscribed in its centred square takes the mouse; vertical drags and
// the wheel turn it, alt or a double click resets.
#include <cstdint>

#include "vexel/flatwidgets/filmstrip.h"
#include "vexel/gui/element.h"
#include "vexel/pbrwidgets/widgetbehaviour.h"

namespace vexel::flatwidgets {

class UIFilmstripKnob : public gui::UIElement {
 public:
  using Param = pbrwidgets::ParamRef<pbrwidgets::ParamKinds::floatKind | pbrwidgets::ParamKinds::integerKind>;

  float dragSensitivity = 0.25f;
  float wheelSteps = 30.0f;  // float parameters; an integer one moves one value per notch

  // The strip (frames stacked top to bottom) is not owned; frameCount must be at least 1.
  UIFilmstripKnob(gui::UIContext* context, Param param, const OwnedImage<RGBA8>* strip, int32_t frameCount);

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
  int32_t currentFrame() const { return currentFrame_; }
  const FilmStrip& strip() const { return strip_; }

 private:
  bool hits(int32_t x, int32_t y) const;
  void updateFrame();
  void set(double normalized);

  Param param_;
  pbrwidgets::RedrawOnChange listener_;
  FilmStrip strip_;
  int32_t currentFrame_ = 0;
  pbrwidgets::DragClamps clamps_;
  double dragValue_ = 0.0;  // the normalized value the running drag works from
  bool disabled_ = false;
};

}  // namespace vexel::flatwidgets
