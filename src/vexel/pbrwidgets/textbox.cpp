/*
 * Collects typed bytes while the box is active and paints them centred over a background. A click
 * sets the active state and leaving with the mouse clears it; onKeyDown refuses keys outside that
 * state and otherwise edits the text through byteFor. Each of these changes marks the whole box
 * dirty, and drawPBR repaints it area by area.
 */
#include "vexel/pbrwidgets/textbox.h"

#include "vexel/graphics/draw.h"
#include "vexel/pbrwidgets/label.h"

namespace vexel::pbrwidgets {
namespace {

// The byte a key types; 0 for none, 8 for backspace.
char byteFor(int32_t key) {
  namespace K = gui::Key;
  if (key == K::space) return ' ';
  // Each range maps by its offset from the first key, so lowerA + 2 types 'c'.
  if (key >= K::digit0 && key < K::digit0 + 10) return char('0' + (key - K::digit0));
  if (key >= K::lowerA && key < K::lowerA + 26) return char('a' + (key - K::lowerA));
  if (key >= K::upperA && key < K::upperA + 26) return char('A' + (key - K::upperA));
  if (key == K::backspace) return '\b';
  // Arrows, enter, escape and delete type nothing: a delete byte has no place in the text.
  return 0;
}

}  // namespace

UITextBox::UITextBox(gui::UIContext* context, graphics::Font* font)
    : UIElement(context, gui::ElementFlags::pbr), font_(font) {}

void UITextBox::onMouseExit() {
  active_ = false;
  setDirtyWhole(gui::UpdateKind::byFlags);
}

int32_t UITextBox::onMouseClick(int32_t, int32_t, int32_t, bool, const gui::MouseState&) {
  active_ = true;
  setDirtyWhole(gui::UpdateKind::byFlags);
  return gui::ClickResult::startDrag;
}

bool UITextBox::onKeyDown(int32_t key) {
  if (!active_) return false;
  const char b = byteFor(key);
  if (b == '\b') {
    // Backspace on an empty text removes nothing but still counts as handled.
    if (text_.size() > 0) text_.popBack();
  } else if (b != 0) {
    text_.push(b);
  }
  setDirtyWhole(gui::UpdateKind::byFlags);
  // While active the box also claims keys that type nothing, such as the arrows.
  return true;
}

void UITextBox::drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>&, const ImageRef<RGBA8>&,
                        int32_t areaCount, const IntRect* areas) {
  for (int32_t i = 0; i < areaCount; ++i) {
    const IntRect& r = areas[i];
    graphics::fillRectAlpha(diffuse, r.x0, r.y0, r.x1, r.y1, backgroundColor, 1.0f);
    // Centring uses the full element size, not the area's, so text drawn across several dirty
    // areas lines up.
    drawCentredText(diffuse, 1, &r, *font_, getText(), float(textSize), 0.5f, textColor, width(), height());
  }
}

}  // namespace vexel::pbrwidgets
