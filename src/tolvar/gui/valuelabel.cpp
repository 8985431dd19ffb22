/*
 * Shows a parameter's value as text and passes mouse input to logic_ while interactive. A value
 * change raises a pending change, and settle rebuilds the text and marks the label if it differs.
 * Edit and hover notices just store a flag and mark the label, since they affect the colour and
 * not the text.
 */
#include "tolvar/gui/valuelabel.h"

#include "vexel/gui/context.h"

namespace tolvar::gui {

// param must not be null: it is dereferenced at once and kept as a reference.
UIValueLabel::UIValueLabel(vexel::gui::UIContext* context, vexel::client::FloatParameter* param,
                           vexel::graphics::Font* font)
    : UIElement(context, vexel::gui::ElementFlags::pbr),
      PendingChange(context->pendingChanges()),
      param_(*param),
      logic_(*this, param),
      font_(font) {
  listenTo(param_, this);
  text_.format(&param_, showUnit, spaceBeforeUnit);
}

UIValueLabel::~UIValueLabel() { stopListening(param_, this); }

void UIValueLabel::onParameterChanged(vexel::client::Parameter*) {
  if (notices_.changed(param_)) raise();
}

void UIValueLabel::settle() {
  // Drawing reads only the text, so the text built here is what the next frame shows.
  if (text_.format(&param_, showUnit, spaceBeforeUnit)) setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

// Stored before marking, so that the redraw reads the new state through currentColor.
void UIValueLabel::setFlag(std::atomic<bool>& flag, bool on) {
  flag.exchange(on);
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

// Editing takes precedence when both flags are set.
RGBA8 UIValueLabel::currentColor() const {
  if (editing_.load()) return editingColor;
  return hovered_.load() ? hoveredColor : normalColor;
}

void UIValueLabel::onMouseEnter() {
  if (interactive) param_.beginParamHover();
}

// Enter and exit both check interactive, so it has to keep its value between them, or a hover that
// was begun is not ended.
void UIValueLabel::onMouseExit() {
  if (!interactive) return;
  logic_.lastX = logic_.lastY = 100000;
  param_.endParamHover();
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

int32_t UIValueLabel::onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick,
                                   const vexel::gui::MouseState& s) {
  if (!interactive) return vexel::gui::ClickResult::notHandled;
  return logic_.onMouseClick(x, y, button, isDoubleClick, s);
}

// Returning false reports the wheel as unhandled while the label is not interactive.
bool UIValueLabel::onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY,
                                const vexel::gui::MouseState& s) {
  if (!interactive) return false;
  return logic_.onMouseWheel(x, y, wheelX, wheelY, s, wheelSteps);
}

// The same holds for a drag: if interactive is switched off before it stops, neither the edit is
// ended nor the clamps reset.
void UIValueLabel::onStopDrag() {
  if (!interactive) return;
  param_.endParamEdit();
  logic_.clamps.reset();
}

void UIValueLabel::onMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, const vexel::gui::MouseState& s) {
  if (interactive) logic_.onMouseDrag(x, y, dx, dy, s, dragSensitivity);
}

void UIValueLabel::drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>&, const ImageRef<RGBA8>&,
                           int32_t areaCount, const IntRect* areas) {
  text_.drawCentred(diffuse, areaCount, areas, *font_, textSize, letterSpacing, currentColor(), width(), height());
}

}  // namespace tolvar::gui
