#pragma once
// A row of push buttons selecting one value of an integer or bool parameter. The buttons
// are part of the baked background: the row only presses the selected one into the depth
// map, with a short animation, and lights the selected and hovered ones through the
// emission. Its condition can enable it from another parameter and be forced by a click.
#include <cstdint>

#include "tolvar/gui/condlogic.h"
#include "vexel/core/vec.h"
#include "vexel/gui/element.h"
#include "vexel/pbrwidgets/widgetbehaviour.h"

namespace tolvar::gui {

using vexel::Vec;
using vexel::client::BoolParameter;
using vexel::graphics::ImageRef;
using vexel::graphics::IntRect;
using vexel::graphics::L16;
using vexel::graphics::RGBA8;
using vexel::gui::MouseState;

class UIPushRadio : public vexel::gui::UIElement {
 public:
  using Param = vexel::pbrwidgets::ParamRef<vexel::pbrwidgets::ParamKinds::integerKind |
                                            vexel::pbrwidgets::ParamKinds::boolKind>;

  uint8_t emissiveHovered = 20;            // over a hovered button that is not selected
  uint8_t emissiveSelected = 60;           // over the selected button while enabled
  uint8_t emissiveSelectedWhenFalse = 0;   // the same while disabled; 0 writes nothing
  int32_t pressedDepth = -40000;           // depth offset of a fully pressed button
  double animationRate = 30.0;
  bool forceValuesOnClick = false;  // force the condition around clicks and after wheel steps
  bool toggleWhenTwo = true;        // with two usable buttons, clicking the selected one selects the other

  // An enable parameter adds the rule "enable equals 1". A parameter kind other than integer
  // or bool is a compile-time error, or a fatal trap here when it comes as a Parameter*.
  UIPushRadio(vexel::gui::UIContext* context, Param param, BoolParameter* enable = nullptr);

  void onReflow() override { clipButtons(); }
  void onMouseEnter() override;
  void onMouseExit() override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& s) override;
  bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const MouseState& s) override;
  void onMouseMove(int32_t x, int32_t y, int32_t, int32_t, const MouseState&) override { updateHoveredButton(x, y); }
  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t areaCount, const IntRect* areas) override;
  void onAnimate(double dt, double time) override;

  // Button rectangles in element coordinates, button i standing for value offset i. The
  // first call fixes the count; a count below the number of values is refused (false).
  bool setButtonRects(int32_t count, const IntRect* rects);
  // Value offsets in the order the wheel steps through them.
  void setButtonValues(int32_t count, const int32_t* values);
  bool addCondition(Parameter* p, int32_t value);
  virtual void onButtonSelected(int32_t) {}
  void updateHoveredButton(int32_t x, int32_t y);
  // Value offset of the integer, or the bool flag; read without the parameter's lock.
  int32_t currentIndex();

  CondLogic& condition() { return condition_; }
  Parameter& param() const { return *param_; }
  int32_t valueCount() const { return valueCount_; }
  int32_t usableButtons() const { return usableButtons_; }
  int32_t hoveredButton() const { return hoveredButton_; }
  int32_t lastIndex() const { return lastIndex_; }
  float buttonAnimation(int32_t i) const { return buttonAnimation_[size_t(i)]; }
  const Vec<IntRect>& clippedRects() const { return clippedRects_; }

 protected:
  void setButtonDirty(int32_t index);
  int32_t clipButtons();
  int32_t hitIndex(int32_t x, int32_t y) const;
  // Sets value offset i (or the default) as from the GUI, inside an edit gesture.
  void select(int32_t offset, bool toDefault);

  int32_t lastIndex_ = 0;

 private:
  Param param_;
  CondLogic condition_;
  vexel::pbrwidgets::RedrawOnChange listener_;
  int32_t valueCount_;
  int32_t usableButtons_ = 0;
  int32_t hoveredButton_ = -1;
  Vec<IntRect> buttonRects_;
  Vec<IntRect> clippedRects_;
  Vec<float> buttonAnimation_;
  Vec<int32_t> buttonValues_;
};

// A row whose selection also shows one group of elements and hides the others. Only
// clicks switch the group; the wheel and the host change the value alone.
class UITabBar : public UIPushRadio {
 public:
  using UIPushRadio::UIPushRadio;

  void onButtonSelected(int32_t index) override;
  // The element (not owned) shows while tab `index` is selected.
  void addTab(vexel::gui::UIElement* element, int32_t index);

 private:
  struct Tab {
    vexel::gui::UIElement* element;
    int32_t index;
  };
  static void show(const Tab& tab, bool visible);

  Vec<Tab> tabs_;
};

}  // namespace tolvar::gui
