#pragma once
// The two-state rocker: an inset face that glows when on, over a depth ramp that tilts one
// way when off and the other when on. A click or any wheel movement toggles, alt-click
// resets; the look follows the parameter through an animation, whoever changed it.
#include <cstdint>

#include "vexel/gui/element.h"
#include "vexel/pbrwidgets/widgetbehaviour.h"

namespace vexel::pbrwidgets {

class UIOnOffSwitch : public UIElement {
 public:
  using Param = ParamRef<ParamKinds::boolKind | ParamKinds::integerKind>;

  RGBA8 diffuseOff{230, 80, 43, 0};  // alpha: the emission
  RGBA8 diffuseOn{230, 80, 43, 200};
  RGBA8 material{192, 10, 128, 255};
  float animationRate = 10.0f;
  uint16_t depthOff = 0;    // the lowered end of the rocker
  uint16_t depthOn = 30000; // the raised end
  uint16_t depthBase = 0;
  int32_t orientation = 0;  // 0: the ramp runs down, otherwise across
  bool drawDepth = true;
  bool drawDiffuse = true;
  bool drawMaterial = true;
  bool fillDepthBase = true;
  bool drawEmissiveOnly = true;  // without drawDiffuse, still write the face's emission
  float marginX = 0.1f;          // face inset, fractions of the size
  float marginY = 0.1f;

  UIOnOffSwitch(gui::UIContext* context, Param param);

  void onMouseEnter() override;
  void onMouseExit() override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& s) override;
  bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const MouseState& s) override;
  void onStopDrag() override;
  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t areaCount, const IntRect* areas) override;
  void onAnimate(double dt, double time) override;

  // Bool: the negation; integer: 0 when not 0, else 1 (each clamped to the range).
  void toggle();

  Parameter& param() const { return *param_; }
  bool isOn() const;
  bool armed() const { return armed_; }
  float onAnimation() const { return onAnimation_; }

 private:
  Param param_;
  RedrawOnChange listener_;
  bool armed_ = true;  // cleared by a click until the drag it started stops
  float onAnimation_ = 0.0f;
};

}  // namespace vexel::pbrwidgets
