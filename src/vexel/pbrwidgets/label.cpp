/*
 * Draws one line of text on the diffuse map and, when clickable, acts as a link. Hover and drag
 * events go through onHoverChange, which asks for a redraw; drawPBR then takes its colour from
 * drawColor, which reads the hover and drag state from the context at that moment. The setters
 * mark the whole element dirty even when the value is unchanged.
 */
#include "vexel/pbrwidgets/label.h"

#include <algorithm>

#include "vexel/gui/context.h"

namespace vexel::pbrwidgets {

UILabel::UILabel(gui::UIContext* context, graphics::Font* font, std::string_view text)
    : UIElement(context, gui::ElementFlags::pbr | gui::ElementFlags::animated), font_(font), text_(text) {
  setHoverCursor(kLinkCursor);
}

void UILabel::onHoverChange() {
  if (clickable) setDirtyWhole(gui::UpdateKind::byFlags);
}

int32_t UILabel::onMouseClick(int32_t, int32_t, int32_t, bool isDoubleClick, const gui::MouseState&) {
  if (!clickable || !url) return gui::ClickResult::notHandled;
  if (!isDoubleClick) opener(*url);
  return gui::ClickResult::startDrag;
}

RGBA8 UILabel::drawColor() const {
  RGBA8 c = textColor_;
  if (!clickable) return c;
  gui::UIContext& context = *this->context();
  const int32_t lift = context.dragged() == this ? 80 : (context.hovered() == this ? 40 : 0);
  // The sum is taken in int32_t so it saturates instead of wrapping: an alpha of 200 gives 240
  // when hovered and 255, not 24, when held.
  c.a = uint8_t(std::min(255, int32_t(c.a) + lift));
  return c;
}

void drawCentredText(const ImageRef<RGBA8>& target, int32_t areaCount, const IntRect* areas, graphics::Font& font,
                     std::string_view text, float size, float letterSpacing, RGBA8 colour, int32_t elementWidth,
                     int32_t elementHeight) {
  const float w = float(elementWidth), h = float(elementHeight);
  for (int32_t i = 0; i < areaCount; ++i) {
    const IntRect& r = areas[i];
    const ImageRef<RGBA8> t = target.crop(r);
    if (t.width <= 0 || t.height <= 0) continue;
    // The element's centre is moved into the crop's coordinates, so every area shows its part of
    // the same text: in a 100 x 40 element, an area starting at (30, 10) gets the centre (20, 10).
    graphics::fillText(t, font, text, size, letterSpacing, colour, w * 0.5f - float(r.x0), h * 0.5f - float(r.y0),
                       graphics::HorizontalPlacement::centre, graphics::VerticalPlacement::centre,
                       {0, 0, t.width, t.height});
  }
}

void UILabel::drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>&, const ImageRef<RGBA8>&,
                      int32_t areaCount, const IntRect* areas) {
  drawCentredText(diffuse, areaCount, areas, *font_, text_, textSize_, letterSpacing_, drawColor(), width(), height());
}

void UILabel::setFont(graphics::Font* font) {
  setDirtyWhole(gui::UpdateKind::byFlags);
  font_ = font;
}

// Keeps a view, so the characters must stay alive until another text is set or the label is gone.
void UILabel::setText(std::string_view text) {
  setDirtyWhole(gui::UpdateKind::byFlags);
  text_ = text;
}

void UILabel::setTextSize(float size) {
  setDirtyWhole(gui::UpdateKind::byFlags);
  textSize_ = size;
}

void UILabel::setLetterSpacing(float spacing) {
  setDirtyWhole(gui::UpdateKind::byFlags);
  letterSpacing_ = spacing;
}

void UILabel::setTextColor(RGBA8 colour) {
  setDirtyWhole(gui::UpdateKind::byFlags);
  textColor_ = colour;
}

}  // namespace vexel::pbrwidgets
