#pragma once
// The rotary control: a body shaped in the depth map, a ring of LEDs that turns with the
// value and an optional value trail around it, all drawn into the PBR maps. Vertical drags
// change the value, the wheel steps it, alt-click or a double click resets it.
#include <cstdint>

#include "vexel/gui/element.h"
#include "vexel/pbrwidgets/widgetbehaviour.h"

namespace vexel::pbrwidgets {

namespace KnobStyle {
enum : int32_t { crater = 0, cylinder = 1, dome = 2, softDisc = 3 };
}  // namespace KnobStyle

class UIKnob : public UIElement {
 public:
  using Param = ParamRef<ParamKinds::floatKind | ParamKinds::integerKind>;

  // Public look; angles in radians, 0 straight up, clockwise positive.
  float radiusRatio = 0.75f;  // of half the smaller side
  RGBA8 bodyDiffuse{233, 235, 236, 0};  // alpha unused: the emission is written instead
  RGBA8 bodyMaterial{0, 255, 128, 255};
  int32_t style = KnobStyle::crater;
  uint8_t emissiveIdle = 0;
  uint8_t emissiveHovered = 30;
  uint8_t emissiveDragged = 0;
  int32_t ledCount = 7;
  float ledRadiusMin = 0.127f;  // of the body radius, at right angles to the pointer
  float ledRadiusMax = 0.127f;  // of the pointer LED
  RGBA8 ledDiffuseActive{255, 140, 220, 215};
  RGBA8 ledDiffuseIdle{255, 140, 220, 40};
  RGBA8 ledMaterial{128, 128, 255, 255};
  float ledDistance = 0.8f;
  float ledDistanceDragged = 0.7f;
  uint16_t ledDepth = 65000;
  bool showTrail = true;
  RGBA8 trailLit{230, 80, 43, 192};
  RGBA8 trailUnlit{150, 40, 20, 8};
  float trailRadiusMin = 0.85f;  // of half the smaller side
  float trailRadiusMax = 0.97f;
  float trailOffsetX = 0.0f;  // of the body radius
  float trailOffsetY = 0.0f;
  float angleMin = -2.35619449f;
  float angleTrailBase = -2.35619449f;
  float angleMax = 2.35619449f;
  RGBA8 trailLitBelowBase{43, 80, 230, 192};
  bool useTrailLitBelowBase = false;
  float animationRate = 40.0f;
  float dragSensitivity = 0.25f;  // normalized change per element height
  float wheelSteps = 30.0f;       // notches over a float parameter's range

  UIKnob(gui::UIContext* context, Param param);

  void onMouseEnter() override;
  void onMouseExit() override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& s) override;
  bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const MouseState& s) override;
  void onMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy, const MouseState& s) override;
  void onBeginDrag() override;
  void onStopDrag() override;
  void onMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, const MouseState& s) override;
  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t areaCount, const IntRect* areas) override;
  void onAnimate(double dt, double time) override;

  virtual void drawTrail(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
                         int32_t areaCount, const IntRect* areas);
  virtual void drawKnobBody(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                            const ImageRef<RGBA8>& material, int32_t areaCount, const IntRect* areas);
  // Applied to the value a drag computed, just before it is set.
  virtual double adjustDragValue(double normalized, const MouseState&) { return normalized; }

  // Angles in the drawing convention: 0 along +x, clockwise.
  float minAngle() const;
  float maxAngle() const;
  float trailBaseAngle() const;
  float valueAngle() const;
  void resetDragClamps() { clamps_.reset(); }

  Parameter& param() const { return *param_; }
  float dragAnimation() const { return dragAnimation_; }
  bool mouseOverDisc() const { return mouseOverDisc_; }

 protected:
  struct TrailColours {
    RGBA8 lit, unlit, litBelowBase;
  };
  // The drawing with the given colours; a subclass swaps colours without touching the
  // settings, which other threads may read while a worker draws.
  void drawTrailWith(const TrailColours& colours, const ImageRef<RGBA8>& diffuse, int32_t areaCount,
                     const IntRect* areas);
  void drawBodyWith(RGBA8 body, const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                    const ImageRef<RGBA8>& material, int32_t areaCount, const IntRect* areas);

  // The centre of the largest centred square, its half side and the body radius.
  struct Geometry {
    float cx, cy, halfSide, radius;
  };
  Geometry geometry() const;

 private:
  bool onDisc(int32_t x, int32_t y) const;
  void drawLeds(const Geometry& g, float ox, float oy, const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                const ImageRef<RGBA8>& material);

  Param param_;
  RedrawOnChange listener_;
  float dragAnimation_ = 0.0f;
  bool mouseOverDisc_ = false;
  DragClamps clamps_;
  float dragValue_ = 0.0f;          // last value set, or read at the click
  double dragAccumulator_ = 0.0;    // dy / height since dragValue_ was last set
};

}  // namespace vexel::pbrwidgets
