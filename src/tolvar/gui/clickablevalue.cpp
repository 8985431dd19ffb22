/*
 * Writes one stored value to a parameter on a click and draws a dot whose colour depends on
 * hovering. Nothing is kept between draws: the hover state is asked of the context each time.
 */
#include "tolvar/gui/clickablevalue.h"

#include "tolvar/gui/softdot.h"
#include "vexel/graphics/draw.h"
#include "vexel/gui/context.h"
#include "vexel/pbrwidgets/widgetbehaviour.h"

namespace tolvar::gui {

UIClickableValue::UIClickableValue(vexel::gui::UIContext* context, FloatParameter* param, float value)
    : UIElement(context, vexel::gui::ElementFlags::pbr), param_(param), value_(value) {}

// Every button and modifier does the same; the host hears of it even when nothing changed.
int32_t UIClickableValue::onMouseClick(int32_t, int32_t, int32_t, bool, const MouseState&) {
  // The gesture object lives until the return, so the write below falls inside it.
  vexel::pbrwidgets::EditGesture gesture(*param_);
  param_->setFromGUI(double(value_));
  return vexel::gui::ClickResult::startDrag;
}

void UIClickableValue::drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>&, const ImageRef<RGBA8>&,
                               int32_t areaCount, const IntRect* areas) {
  const bool hovered = context()->hovered() == this;
  if (onlyWhenHovered && !hovered) return;
  const RGBA8 colour = hovered ? colorHovered : colorIdle;
  // Pixel centres sit on whole coordinates: a width of 15 puts the centre at 7.
  const float cx = (float(width()) - 1.0f) * 0.5f, cy = (float(height()) - 1.0f) * 0.5f, r = dotRadius;
  for (int32_t i = 0; i < areaCount; ++i) {
    const IntRect& a = areas[i];
    const ImageRef<RGBA8> view = diffuse.crop(a);
    if (view.width <= 0 || view.height <= 0) continue;
    // Moves the centre into the cropped view: 7 with an area starting at 4 becomes 3.
    const float x = cx - float(a.x0), y = cy - float(a.y0);
    switch (dotShape) {
      case DotShape::square:
        vexel::graphics::fillRectFloat(view, x - r, y - r, x + r, y + r, colour, dotOpacity);
        break;
      case DotShape::disc:
        // The opacity is scaled to 255 here, while the square passes it unscaled.
        blendSoftDot(view, x, y, r - 1.0f, r, colour, dotOpacity * 255.0f);
        break;
    }
  }
}

}  // namespace tolvar::gui
