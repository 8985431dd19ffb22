#pragma once
// A two-state switch shown as one of two pictures on the raw layer. A click toggles (alt-click
// takes the default); the next click counts only after the first one's drag has ended.
#include <cstdint>

#include "vexel/gui/element.h"
#include "vexel/pbrwidgets/widgetbehaviour.h"

namespace vexel::flatwidgets {

using graphics::ImageRef;
using graphics::IntRect;
using graphics::OwnedImage;
using graphics::RGBA8;

class UIImageSwitch : public gui::UIElement {
 public:
  // The pictures are not owned and must outlive the switch.
  UIImageSwitch(gui::UIContext* context, client::BoolParameter* param, const OwnedImage<RGBA8>* imageOn,
                const OwnedImage<RGBA8>* imageOff);

  void onReflow() override;
  void onMouseEnter() override;
  void onMouseExit() override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const gui::MouseState& s) override;
  void onStopDrag() override;
  void drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) override;

  bool getState() const { return param_.value(); }
  bool armed() const { return armed_; }

 private:
  client::BoolParameter& param_;
  pbrwidgets::RedrawOnChange listener_;
  const OwnedImage<RGBA8>* imageOn_;
  const OwnedImage<RGBA8>* imageOff_;
  OwnedImage<RGBA8> resizedOn_, resizedOff_;
  bool armed_ = true;
};

}  // namespace vexel::flatwidgets
