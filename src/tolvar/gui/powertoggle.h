#pragma once
// An on/off button that draws a power symbol with the vector canvas on the raw layer. Any
// click or wheel movement toggles; alt-click takes the default.
#include <cstdint>

#include "vexel/canvas/canvas.h"
#include "vexel/gui/element.h"
#include "vexel/pbrwidgets/widgetbehaviour.h"

namespace tolvar::gui {

using vexel::graphics::ImageRef;
using vexel::graphics::IntRect;
using vexel::graphics::RGBA8;

class UIPowerToggle : public vexel::gui::UIElement {
 public:
  using Param = vexel::pbrwidgets::ParamRef<vexel::pbrwidgets::ParamKinds::floatKind |
                                            vexel::pbrwidgets::ParamKinds::boolKind>;

  RGBA8 colorOn{90, 90, 90, 200};
  RGBA8 colorOff{65, 65, 65, 200};
  RGBA8 colorOnHovered{255, 255, 255, 255};
  RGBA8 colorOffHovered{255, 255, 255, 255};

  UIPowerToggle(vexel::gui::UIContext* context, Param param);
  ~UIPowerToggle() override { canvas_.destroy(); }

  void onMouseEnter() override;
  void onMouseExit() override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick,
                       const vexel::gui::MouseState& s) override;
  bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const vexel::gui::MouseState& s) override;
  void drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) override;

  // Float: the value differs from the minimum; bool: the flag.
  bool isOn() const;
  // Float: the maximum or the minimum; bool: the flag. As from the GUI.
  void setOn(bool on);

 private:
  void addSymbol();
  void roundEnd(float angle, float direction, bool fromOuter);

  Param param_;
  vexel::pbrwidgets::RedrawOnChange listener_;
  vexel::canvas::Canvas canvas_;
};

}  // namespace tolvar::gui
