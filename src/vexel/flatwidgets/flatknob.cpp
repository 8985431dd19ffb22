/*
 * Connects mouse input to a parameter and draws the strip frame matching its value. A click inside
 * the circle records the starting value and asks for a drag; the drag callbacks open an edit, step
 * from the recorded value and close the edit again, while the wheel uses a gesture of its own.
 * Drawing reads the value back from the parameter.
 */
#include "vexel/flatwidgets/flatknob.h"

#include <algorithm>
#include <cmath>

#include "vexel/graphics/picture.h"
#include "vexel/graphics/resize.h"

namespace vexel::flatwidgets {

using pbrwidgets::EditGesture;

UIFilmstripKnob::UIFilmstripKnob(gui::UIContext* context, Param param, const OwnedImage<RGBA8>* strip,
                                 int32_t frameCount)
    : UIElement(context, gui::ElementFlags::raw),
      param_(param),
      listener_(*this, *param),
      strip_(strip, frameCount, graphics::ResizeLayout::fourChannel, graphics::ResizeDataType::uint8) {}

void UIFilmstripKnob::onReflow() { strip_.reflow(width(), height()); }

void UIFilmstripKnob::onMouseEnter() { param_->beginParamHover(); }

void UIFilmstripKnob::onMouseExit() { param_->endParamHover(); }

bool UIFilmstripKnob::hits(int32_t x, int32_t y) const {
  const int32_t w = width(), h = height(), side = std::min(w, h);
  const int32_t x0 = (w - side) / 2, y0 = (h - side) / 2;
  // The centre is in pixel-index coordinates: a side of 4 at x0 = 0 gives 1.5, halfway between
  // pixels 1 and 2.
  const float cx = float(x0 + x0 + side - 1) / 2.0f, cy = float(y0 + y0 + side - 1) / 2.0f;
  return std::hypot(float(x) - cx, float(y) - cy) < float(side) / 2.0f;
}

int32_t UIFilmstripKnob::onMouseClick(int32_t x, int32_t y, int32_t, bool isDoubleClick, const gui::MouseState& s) {
  if (!hits(x, y)) return gui::ClickResult::notHandled;
  if (pbrwidgets::isResetClick(s, isDoubleClick, true)) {
    EditGesture gesture(*param_);
    param_.resetToDefault();
  }
  // Read after the possible reset, so that the drag works from the default and not from the value
  // before it.
  dragValue_ = param_->getNormalized();
  return gui::ClickResult::startDrag;
}

void UIFilmstripKnob::set(double normalized) {
  param_.setNormalized(normalized);
  // Keeps the value as requested, so a run of small drag steps adds up even if an integer
  // parameter rounds what it stores.
  dragValue_ = normalized;
}

bool UIFilmstripKnob::onMouseWheel(int32_t, int32_t, int32_t, int32_t wheelY, const gui::MouseState& s) {
  if (disabled_) return false;
  const double current = param_->getNormalized();
  const double target = pbrwidgets::wheelTarget(*param_, current, wheelY, s, wheelSteps);
  EditGesture gesture(*param_);
  if (target != current) set(target);
  return true;
}

void UIFilmstripKnob::onBeginDrag() {
  param_->beginParamEdit();
  setDirtyWhole(gui::UpdateKind::byFlags);
}

void UIFilmstripKnob::onStopDrag() {
  param_->endParamEdit();
  clamps_.reset();
  setDirtyWhole(gui::UpdateKind::byFlags);
}

void UIFilmstripKnob::onMouseDrag(int32_t, int32_t y, int32_t, int32_t dy, const gui::MouseState& s) {
  if (disabled_) return;
  const double start = dragValue_;
  // A positive dy lowers the value: at height 100, dy = 10 with a fine factor of 1 and sensitivity
  // 0.25 takes off 0.1 x 0.25 = 0.025.
  const double target =
      s.alt ? param_->getNormalizedDefault()
            : start - double(float(dy) / float(height()) * pbrwidgets::fineFactor(s) * dragSensitivity);
  double clamped;
  if (clamps_.apply(float(y), start, target, &clamped) && clamped != start) set(clamped);
}

// Runs only from drawRaw, so currentFrame() tells the frame last drawn, not one for a value set
// since.
void UIFilmstripKnob::updateFrame() { currentFrame_ = strip_.frameFor(param_->getNormalized()); }

void UIFilmstripKnob::drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) {
  updateFrame();
  const ImageRef<RGBA8> frame = strip_.frame(currentFrame_);
  for (int32_t i = 0; i < areaCount; ++i) graphics::blendPicture(image, areas[i], frame);
}

}  // namespace vexel::flatwidgets
