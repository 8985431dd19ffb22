// The console's icon button: a prompt while the console is closed, a cross while it is open.
#include "tolvar/os/console.h"
#include "vexel/gui/context.h"

namespace tolvar::os {

namespace {

// The icon is laid out on a 24 by 24 unit grid that drawRaw stretches to the widget, so a button
// 48 pixels wide gets two pixels per unit.
constexpr float kIconUnits = 24.0f;

// The canvas's packing: R in the low byte.
uint32_t packed(RGBA8 c) { return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24; }

// xy is a flat list of x, y pairs. At least one pair is required, because the first is read before
// the loop's bound applies; a trailing odd value is ignored.
void fillPolygon(vexel::canvas::Canvas& canvas, std::initializer_list<float> xy) {
  canvas.beginPath();
  const float* p = xy.begin();
  canvas.moveTo(p[0], p[1]);
  for (size_t i = 2; i + 1 < xy.size(); i += 2) canvas.lineTo(p[i], p[i + 1]);
  canvas.closePath();
  canvas.fill();
}

void fillRect(vexel::canvas::Canvas& canvas, float x, float y, float w, float h) {
  canvas.beginPath();
  canvas.rect(x, y, w, h);
  canvas.fill();
}

}  // namespace

void UITolvarConsoleHint::onMouseEnter() { setDirtyWhole(vexel::gui::UpdateKind::byFlags); }

// Keyboard focus itself is the open state, so this test and the one in drawRaw must stay the same
// or the icon would disagree with what a click does.
int32_t UITolvarConsoleHint::onMouseClick(int32_t, int32_t, int32_t, bool, const MouseState&) {
  vexel::gui::UIContext* c = context();
  if (c->focused() != &console_) {
    c->setFocused(&console_);
  } else {
    c->clearFocus();
  }
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
  return vexel::gui::ClickResult::handled;
}

void UITolvarConsoleHint::drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) {
  const bool hovered = context()->hovered() == this;
  const bool open = context()->focused() == &console_;
  for (int32_t i = 0; i < areaCount; ++i) {
    const IntRect& a = areas[i];
    canvas_.initialize(image.crop(a));
    // Shifts from the cropped area back to widget coordinates. It has to come before the scale,
    // which would otherwise multiply these pixel offsets.
    canvas_.translate(-float(a.x0), -float(a.y0));
    canvas_.scale(float(width()) / kIconUnits, float(height()) / kIconUnits);

    canvas_.setFillColor(packed(hovered ? hoverColour : frameColour));
    fillRect(canvas_, 0, 0, 24, 24);
    canvas_.setFillColor(packed(innerColour));
    fillRect(canvas_, 2, 2, 20, 20);
    canvas_.setFillColor(packed(hovered ? hoverColour : iconColour));
    if (open) {
      fillPolygon(canvas_, {8, 6.5f, 11.5f, 10, 15, 6.5f, 16.5f, 8, 13.5f, 11.5f, 16.5f, 15, 15, 16.5f, 11.5f, 13,
                            8, 16.5f, 6.5f, 15, 10, 11.5f, 6.5f, 8});
    } else {
      // The prompt's own grid is 36 units wide (24 divided by 2/3), so its underline from 19 to 29
      // lands at about 12.7 to 19.3 icon units.
      canvas_.scale(2.0f / 3.0f, 2.0f / 3.0f);
      fillPolygon(canvas_, {8, 12, 12, 12, 18, 18, 12, 24, 8, 24, 14, 18});
      fillRect(canvas_, 19, 23, 10, 2.6f);
    }
  }
}

}  // namespace tolvar::os
