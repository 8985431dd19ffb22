/*
 * Fills the areas to redraw with a colour picked by the condition.
 */
#include "tolvar/gui/condled.h"

#include "vexel/graphics/draw.h"

namespace tolvar::gui {

UICondLED::UICondLED(vexel::gui::UIContext* context)
    : UIElement(context, vexel::gui::ElementFlags::pbr), condition_(this) {}

void UICondLED::drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>&, const ImageRef<RGBA8>&,
                        int32_t areaCount, const IntRect* areas) {
  // Read once, so all areas of a draw share one colour even if the result changes meanwhile.
  const RGBA8 colour = condition_.isTrue() ? colorTrue : colorFalse;
  for (int32_t i = 0; i < areaCount; ++i)
    vexel::graphics::fillRectAlpha(diffuse, areas[i].x0, areas[i].y0, areas[i].x1, areas[i].y1, colour, 1.0f);
}

}  // namespace tolvar::gui
