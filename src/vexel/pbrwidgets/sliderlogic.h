#pragma once
// The slider's vertical-drag editing of a float parameter without the drawing, for any
// element that forwards its click, drag and wheel events here. The owner's click opens an
// edit gesture that the owner closes when its drag stops.
#include <cstdint>

#include "vexel/gui/element.h"
#include "vexel/pbrwidgets/widgetbehaviour.h"

namespace vexel::pbrwidgets {

struct SliderLogic {
  using Param = ParamRef<ParamKinds::floatKind>;

  SliderLogic(UIElement& owner, Param param) : owner(owner), param(param) {}

  // Opens the gesture; alt or a double click resets to the default first. Returns startDrag.
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& s);
  void onMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, const MouseState& s, float sensitivity);
  bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const MouseState& s, float steps);

  UIElement& owner;  // whose height scales drags
  Param param;
  DragClamps clamps;
  int32_t lastX = 100000, lastY = 100000;  // the last click or drag position, for the owner
};

}  // namespace vexel::pbrwidgets
