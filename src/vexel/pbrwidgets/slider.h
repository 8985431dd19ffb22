#pragma once
// The vertical slider: a track sunk into the depth map, lit as a trail between a base value
// and the value, and a handle with a depth profile that travels along it. It redraws into
// buffers of its own only when dirty; only the track and the handle are opaque.
#include <cstdint>

#include "vexel/gui/bufferedelement.h"
#include "vexel/pbrwidgets/widgetbehaviour.h"

namespace vexel::pbrwidgets {

using graphics::L8;

namespace SliderHandleStyle {
enum : int32_t { doubleRidge = 0, ridge = 1, groove = 2, flat = 3 };
}  // namespace SliderHandleStyle

class UISlider : public gui::UIBufferedElementPBR {
 public:
  using Param = ParamRef<ParamKinds::floatKind | ParamKinds::integerKind>;

  uint16_t trackDepth = 30000;
  RGBA8 trailUnlit{130, 90, 45, 5};  // alpha: the emission
  RGBA8 trailLit{240, 165, 102, 130};
  float trackWidthRatio = 0.2f;
  RGBA8 trailLitBelowBase{240, 165, 102, 130};
  float trailBase = 0.0f;  // normalized value where the lit part starts
  int32_t handleStyle = SliderHandleStyle::doubleRidge;
  float handleHeightRatio = 0.25f;
  float handleWidthRatio = 0.7f;
  RGBA8 handleDiffuse{248, 245, 233, 16};
  bool trailFollowsHandle = true;
  RGBA8 handleDiffuseHovered{248, 245, 233, 66};
  RGBA8 handleDiffuseDragged{248, 245, 233, 16};
  RGBA8 handleMaterial{0, 255, 128, 255};
  float dragSensitivity = 1.0f;  // normalized change per element height
  float handleShrinkX = 0.06f;   // while dragged
  float handleShrinkY = 0.12f;
  float animationRate = 30.0f;
  float wheelSteps = 30.0f;

  UISlider(gui::UIContext* context, Param param);

  void onMouseEnter() override;
  void onMouseExit() override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& s) override;
  bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const MouseState& s) override;
  void onBeginDrag() override;
  void onStopDrag() override;
  void onMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, const MouseState& s) override;
  void onAnimate(double dt, double time) override;
  void drawBufferedPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
                       const ImageRef<L8>& diffuseOpacity, const ImageRef<L8>& depthOpacity,
                       const ImageRef<L8>& materialOpacity) override;

  void resetDragClamps() { clamps_.reset(); }
  Parameter& param() const { return *param_; }
  float dragAnimation() const { return dragAnimation_; }
  float integerRemainder() const { return integerRemainder_; }

 private:
  void setFromDrag(double normalized);

  Param param_;
  RedrawOnChange listener_;
  float dragAnimation_ = 0.0f;
  DragClamps clamps_;
  // What an integer parameter did not take up of the changes so far, so that small moves add up.
  float integerRemainder_ = 0.0f;
};

}  // namespace vexel::pbrwidgets
