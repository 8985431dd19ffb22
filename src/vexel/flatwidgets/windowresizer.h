#pragma once
// The editor's corner handle: three diagonal stripes on the raw layer; dragging it asks
// the root for the window size at the click plus the motion since, snapped to the size
// constraints. A refused request shows the warning colour for a while. It takes the mouse
// only while the editor can change size at all.
#include <cstdint>

#include "vexel/canvas/canvas.h"
#include "vexel/gui/element.h"

namespace vexel::flatwidgets {

using gui::ImageRef;
using gui::IntRect;
using gui::RGBA8;

class UIWindowResizer : public gui::UIElement {
 public:
  static constexpr gui::MouseCursor kResizeCursor = 6;

  explicit UIWindowResizer(gui::UIContext* context);
  ~UIWindowResizer() override { canvas_.destroy(); }

  bool containsPoint(int32_t x, int32_t y) override;
  void onMouseEnter() override { setDirtyWhole(gui::UpdateKind::byFlags); }
  void onMouseExit() override { setDirtyWhole(gui::UpdateKind::byFlags); }
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const gui::MouseState& state) override;
  void onBeginDrag() override { setDirtyWhole(gui::UpdateKind::byFlags); }
  void onStopDrag() override { setDirtyWhole(gui::UpdateKind::byFlags); }
  void onMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, const gui::MouseState& state) override;
  void drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) override;
  void onAnimate(double dt, double time) override;

  // The colour the next drawing uses: refused, dragged, hovered or normal, first match.
  RGBA8 currentColor() const;
  float refusalTimer() const { return refusalTimer_; }

  RGBA8 normalColor{255, 255, 255, 96};
  RGBA8 hoveredColor{255, 255, 255, 150};
  RGBA8 draggedColor{255, 255, 128, 200};
  RGBA8 refusedColor{255, 96, 96, 200};
  float refusalDuration = 1.2f;

 private:
  canvas::Canvas canvas_;
  int32_t dragStartWidth_ = 0, dragStartHeight_ = 0;
  int32_t motionX_ = 0, motionY_ = 0;
  float refusalTimer_ = 0.0f;
};

}  // namespace vexel::flatwidgets
