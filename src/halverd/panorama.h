#pragma once
// The stereo-field display: a half-disc with the listener at the bottom centre, on which
// the source sits by its pan angle and distance. It shows where Pan and Far put the
// source and where the audio engine last put it (the parameters plus the LFO), which the
// audio thread pushes in through a timed FIFO. Dragging sets Pan and Far; the wheel zooms
// the distance scale. Content goes on the raw layer; a dish is carved into the depth map.
#include <atomic>
#include <cstdint>
#include <optional>

#include "vexel/canvas/canvas.h"
#include "vexel/client/params.h"
#include "vexel/core/ringbuf.h"
#include "vexel/gui/element.h"

namespace halverd {

// One chunk's placement as the engine used it: pan (1 = 90 degrees right, up to +-2 with
// the LFO), far in dB on the Far parameter's scale, tilt in dB, gain as a linear factor.
struct PanoramaFeed {
  float pan;
  float far;
  float tilt;
  float gain;
};

class PanoramaDisplay final : public vexel::gui::UIElement, private vexel::client::IParameterListener {
 public:
  static constexpr int32_t kZoomLevelCount = 6;
  static constexpr int32_t kDefaultZoomLevel = 1;
  static constexpr float kZoomFactors[kZoomLevelCount] = {1.0f, 1.67f, 2.505f, 3.34f, 4.175f, 5.01f};
  // Not scaled: the element takes the mouse this far beyond the rim.
  static constexpr float kHitMargin = 30.0f;

  struct ScreenPoint {
    float x, y;
    bool inside;  // within the field; a point beyond it is placed on the rim
  };
  struct ParamPoint {
    float panDegrees;
    float farDb;
  };

  PanoramaDisplay(vexel::gui::UIContext* context, vexel::client::FloatParameter* pan,
                  vexel::client::FloatParameter* far, vexel::client::FloatParameter* tilt,
                  vexel::client::FloatParameter* outputLevel);
  ~PanoramaDisplay() override;

  void onReflow() override;
  bool containsPoint(int32_t x, int32_t y) override { return hitTest(x, y, kHitMargin); }
  // The field stands for Pan and Far together: both are hovered, in the order its drag
  // edits them.
  void onMouseEnter() override;
  void onMouseExit() override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick,
                       const vexel::gui::MouseState& state) override;
  bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY,
                    const vexel::gui::MouseState& state) override;
  void onMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy, const vexel::gui::MouseState& state) override;
  void onBeginDrag() override;
  void onStopDrag() override;
  void onMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, const vexel::gui::MouseState& state) override;
  void drawRaw(const vexel::gui::ImageRef<vexel::gui::RGBA8>& image, int32_t areaCount,
               const vexel::gui::IntRect* areas) override;
  void drawPBR(const vexel::gui::ImageRef<vexel::gui::RGBA8>& diffuse,
               const vexel::gui::ImageRef<vexel::gui::L16>& depth,
               const vexel::gui::ImageRef<vexel::gui::RGBA8>& material, int32_t areaCount,
               const vexel::gui::IntRect* areas) override;
  void onAnimate(double dt, double time) override;

  // Audio thread: never waits and never allocates; a busy FIFO drops the chunk's record.
  void pushFeedback(float pan, float far, float tilt, float gain, float sampleRate);

  // Element coordinates, y downward. pan in the feed's units, far in dB.
  ScreenPoint paramToScreen(float pan, float far) const;
  ParamPoint screenToParam(float x, float y, bool snap) const;
  static vexel::gui::RGBA8 tiltColor(float tiltDb);
  bool hitTest(int32_t x, int32_t y, float margin) const;
  void setParamsFromScreen(int32_t x, int32_t y, bool snap);
  void redraw() { setDirtyWhole(vexel::gui::UpdateKind::raw); }

  int32_t zoomLevel() const { return zoomLevel_.load(std::memory_order_relaxed); }
  float zoomFactor() const { return zoomFactor_.load(std::memory_order_relaxed); }
  float scale() const { return scale_; }
  const PanoramaFeed& latestFeed() const { return latestFeed_; }

 private:
  friend struct DisplayTestAccess;

  struct Geometry {
    float s;        // scale
    float cx, cy;   // the listener
    float field;    // rim radius at distance factor 1
    float dish;     // radius of the dish in the depth map
  };
  Geometry geometry() const;
  // The box of the element that the modulated source's own layers (the segment to the
  // parameters' position, its glow and its disc) touch, clipped to the element. None when
  // a change of the source reaches every layer (outside the field all are drawn at half
  // strength) or when its box is not finite.
  std::optional<vexel::gui::IntRect> feedFootprint(const PanoramaFeed& feed) const;
  // The modulated source's disc radius and its glow's radius, as drawn at its position.
  float feedRadius(const PanoramaFeed& feed) const { return feed.gain * 5.0f * (1.7f * geometry().s); }
  float glowRadiusAt(float radius, const ScreenPoint& at) const;
  void onParameterChanged(vexel::client::Parameter*) override { redraw(); }
  void setZoomLevel(int32_t level);
  void resetPanAndFar();
  void fillSegment(float x0, float y0, float x1, float y1, float thickness);

  vexel::canvas::Canvas canvas_;
  float elementWidth_ = __builtin_nanf("");
  float elementHeight_ = __builtin_nanf("");
  float scale_ = __builtin_nanf("");
  vexel::client::FloatParameter* paramPan_;
  vexel::client::FloatParameter* paramFar_;
  vexel::client::FloatParameter* paramTilt_;
  vexel::client::FloatParameter* paramOutputLevel_;
  std::atomic<int32_t> zoomLevel_{-1};
  std::atomic<float> zoomFactor_{0.0f};
  vexel::TimedFIFO<PanoramaFeed> feed_;
  PanoramaFeed latestFeed_ = {0.0f, 0.0f, 0.0f, 1.0f};
  int32_t mouseX_ = 0;
  int32_t mouseY_ = 0;
};

}  // namespace halverd
