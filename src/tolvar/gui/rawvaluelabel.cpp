/*
 * Draws either a caption or a parameter's value text. Begin and end notices set the atomic flags,
 * onAnimate turns those and two timers into valueShown_, and drawText picks the text by it. A
 * value change takes another path: onParameterChanged raises a pending change, and settle later
 * rebuilds the text. Mouse input reaches logic_ only while the label is interactive and has a
 * parameter.
 */
#include "tolvar/gui/rawvaluelabel.h"

#include <cstring>

#include "vexel/gui/context.h"
#include "vexel/pbrwidgets/label.h"

namespace tolvar::gui {

// Without a parameter nothing is listened to and the text is empty. The text is built with the
// default showUnit and spaceBeforeUnit; values set afterwards are picked up when settle formats
// again.
UIRawValueLabel::UIRawValueLabel(vexel::gui::UIContext* context, vexel::client::FloatParameter* param,
                                 vexel::graphics::Font* font, bool drawOnPBR)
    : UIElement(context, (drawOnPBR ? vexel::gui::ElementFlags::pbr : vexel::gui::ElementFlags::raw) |
                             vexel::gui::ElementFlags::animated),
      PendingChange(context->pendingChanges()),
      param_(param),
      drawOnPBR_(drawOnPBR),
      logic_(*this, param),
      font_(font) {
  if (param_) listenTo(*param_, this);
  text_.format(param_, showUnit, spaceBeforeUnit);
}

UIRawValueLabel::~UIRawValueLabel() {
  if (param_) stopListening(*param_, this);
}

void UIRawValueLabel::onParameterChanged(vexel::client::Parameter*) {
  if (param_ && notices_.changed(*param_)) raise();
}

void UIRawValueLabel::settle() {
  // While the caption shows, the new text waits for the switch to the value, which marks.
  const bool textShown = !showValueOnActivity || valueShown();
  // format has to stand first: it must rebuild the text even while the caption shows. With the
  // operands swapped, the short circuit would skip it and the later switch would show an old
  // value.
  if (text_.format(param_, showUnit, spaceBeforeUnit) && textShown) setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

// The flag is stored before the label is marked, so the redraw this causes finds the new state.
void UIRawValueLabel::setFlag(std::atomic<bool>& flag, bool on) {
  flag.exchange(on);
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

void UIRawValueLabel::setCaption(std::string_view caption) {
  // The sizes are compared first, so memcmp reads equal lengths, and an empty caption never hands
  // it a pointer.
  if (caption.size() == caption_.size() &&
      (caption.empty() || std::memcmp(caption.data(), caption_.begin(), caption.size()) == 0))
    return;
  caption_.resize(caption.size());
  if (!caption.empty()) std::memcpy(caption_.begin(), caption.data(), caption.size());
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

void UIRawValueLabel::onAnimate(double dt, double) {
  if (!showValueOnActivity) return;
  // A timer is held at 0 while its flag is set and grows by dt after the comparison. With a hold
  // time of 2 and ticks of 0.5 seconds, the ticks after an edit compare 0.5, 1.0, 1.5 and 2.0,
  // still visible, then 2.5, which brings the caption back. Both timers start at infinity, so an
  // untouched label shows its caption.
  if (editing_.load()) timeSinceEdit_ = 0.0;
  if (hovered_.load()) timeSinceHover_ = 0.0;
  const bool visible = timeSinceEdit_ <= double(valueHoldTime) || timeSinceHover_ <= double(hoverHoldTime);
  // forceUpdate_ makes the first tick publish the state and mark the label even if nothing
  // changed.
  if (forceUpdate_ || visible != lastVisibility_) {
    valueShown_.exchange(visible);
    lastVisibility_ = visible;
    setDirtyWhole(vexel::gui::UpdateKind::byFlags);
  }
  forceUpdate_ = false;
  timeSinceEdit_ += dt;
  timeSinceHover_ += dt;
}

void UIRawValueLabel::drawText(const ImageRef<RGBA8>& target, int32_t areaCount, const IntRect* areas) {
  if (showValueOnActivity && !valueShown()) {
    vexel::pbrwidgets::drawCentredText(target, areaCount, areas, *font_, {caption_.begin(), caption_.size()},
                                       textSize, letterSpacing, captionColor, width(), height());
    return;
  }
  // Editing wins over hovering, as a dragged label is usually hovered too.
  const RGBA8 colour = editing_.load() ? editingColor : hovered_.load() ? hoveredColor : normalColor;
  text_.drawCentred(target, areaCount, areas, *font_, textSize, letterSpacing, colour, width(), height());
}

void UIRawValueLabel::drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) {
  if (!drawOnPBR_) drawText(image, areaCount, areas);
}

void UIRawValueLabel::drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>&, const ImageRef<RGBA8>&,
                              int32_t areaCount, const IntRect* areas) {
  if (drawOnPBR_) drawText(diffuse, areaCount, areas);
}

void UIRawValueLabel::onMouseEnter() {
  if (editable()) param_->beginParamHover();
}

void UIRawValueLabel::onMouseExit() {
  if (!editable()) return;
  logic_.lastX = logic_.lastY = 100000;
  param_->endParamHover();
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

int32_t UIRawValueLabel::onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick,
                                      const vexel::gui::MouseState& s) {
  if (!editable()) return vexel::gui::ClickResult::notHandled;
  return logic_.onMouseClick(x, y, button, isDoubleClick, s);
}

// Resetting the clamps keeps one drag's limits from carrying over into the next.
void UIRawValueLabel::onStopDrag() {
  if (!editable()) return;
  param_->endParamEdit();
  logic_.clamps.reset();
}

void UIRawValueLabel::onMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, const vexel::gui::MouseState& s) {
  if (editable()) logic_.onMouseDrag(x, y, dx, dy, s, dragSensitivity);
}

}  // namespace tolvar::gui
