/*
 * Maps drags, wheel turns and reset clicks to a parameter and draws the strip frame its value
 * selects. No drag value is kept here: each move starts from the parameter's current normalized
 * value. A click asks for a drag, whose begin and stop callbacks open and close the parameter edit
 * around the moves.
 */
#include "vexel/flatwidgets/flatslider.h"

#include "vexel/graphics/picture.h"
#include "vexel/graphics/resize.h"

namespace vexel::flatwidgets {

using pbrwidgets::EditGesture;

UIFilmstripSlider::UIFilmstripSlider(gui::UIContext* context, Param param, const OwnedImage<RGBA8>* strip,
                                     int32_t frameCount)
    : UIElement(context, gui::ElementFlags::raw),
      param_(param),
      listener_(*this, *param),
      strip_(strip, frameCount, graphics::ResizeLayout::rgba, graphics::ResizeDataType::uint8Srgb) {}

void UIFilmstripSlider::onReflow() { strip_.reflow(width(), height()); }

void UIFilmstripSlider::onMouseEnter() { param_->beginParamHover(); }

void UIFilmstripSlider::onMouseExit() { param_->endParamHover(); }

int32_t UIFilmstripSlider::onMouseClick(int32_t, int32_t, int32_t, bool isDoubleClick, const gui::MouseState& s) {
  if (pbrwidgets::isResetClick(s, isDoubleClick, true)) {
    EditGesture gesture(*param_);
    param_.resetToDefault();
  }
  return gui::ClickResult::startDrag;
}

bool UIFilmstripSlider::onMouseWheel(int32_t, int32_t, int32_t, int32_t wheelY, const gui::MouseState& s) {
  const double current = param_->getNormalized();
  const double target = pbrwidgets::wheelTarget(*param_, current, wheelY, s, wheelSteps);
  {
    // The inner block destroys the gesture before the redraw is requested.
    EditGesture gesture(*param_);
    if (target != current) param_.setNormalized(target);
  }
  setDirtyWhole(gui::UpdateKind::byFlags);
  return true;
}

void UIFilmstripSlider::onBeginDrag() {
  param_->beginParamEdit();
  setDirtyWhole(gui::UpdateKind::byFlags);
}

void UIFilmstripSlider::onStopDrag() {
  param_->endParamEdit();
  // A later drag starts without the dead zone this one may have left.
  clamps_.reset();
  setDirtyWhole(gui::UpdateKind::byFlags);
}

void UIFilmstripSlider::onMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, const gui::MouseState& s) {
  if (disabled_) return;
  // Signs are chosen so that a negative delta raises the value on both axes: a rightward move is
  // negated, while an upward one already has a falling y.
  const float position = horizontal ? -float(x) : float(y);
  const float delta = horizontal ? -float(dx) : float(dy);
  const float length = float(horizontal ? width() : height());
  const double start = param_->getNormalized();
  // For a horizontal slider 200 wide, dx = 20 gives delta -20 and a ratio of -0.1; with a fine
  // factor of 1 and sensitivity 0.25 the value rises by 0.025.
  const double target = s.alt ? param_->getNormalizedDefault()
                              : start - double(delta / length * pbrwidgets::fineFactor(s) * dragSensitivity);
  double clamped;
  if (!clamps_.apply(position, start, target, &clamped)) return;
  if (clamped != start) param_.setNormalized(clamped);
  setDirtyWhole(gui::UpdateKind::byFlags);
}

void UIFilmstripSlider::drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) {
  // Fetched once before the loop, so a frame first shown at this size is resampled once and every
  // area blends from the same band.
  const ImageRef<RGBA8> frame = strip_.frame(strip_.frameFor(param_->getNormalized()));
  for (int32_t i = 0; i < areaCount; ++i) graphics::blendPicture(image, areas[i], frame);
}

}  // namespace vexel::flatwidgets
