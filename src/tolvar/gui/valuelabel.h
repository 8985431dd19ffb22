#pragma once
// A parameter's value as text on the diffuse map, in its hovered or editing colour while any
// control of the parameter is hovered or edited. Made interactive, it edits like a slider.
#include <atomic>
#include <cstdint>

#include "tolvar/gui/valuetext.h"
#include "vexel/gui/element.h"
#include "vexel/gui/pendingchanges.h"
#include "vexel/pbrwidgets/sliderlogic.h"

namespace tolvar::gui {

using vexel::graphics::L16;

class UIValueLabel : public vexel::gui::UIElement,
                     public vexel::client::IParameterListener,
                     private vexel::gui::PendingChange {
 public:
  float textSize = 16.0f;
  float letterSpacing = 0.0f;
  RGBA8 normalColor{0, 0, 0, 0};  // alpha: the emission
  RGBA8 hoveredColor{0, 0, 0, 0};
  RGBA8 editingColor{0, 0, 0, 0};
  bool showUnit = true;
  bool spaceBeforeUnit = true;
  bool interactive = false;
  float dragSensitivity = 1.0f;
  float wheelSteps = 30.0f;

  // The parameter and the font are not owned. The text is formatted once here.
  UIValueLabel(vexel::gui::UIContext* context, vexel::client::FloatParameter* param, vexel::graphics::Font* font);
  ~UIValueLabel() override;

  void onMouseEnter() override;
  void onMouseExit() override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick,
                       const vexel::gui::MouseState& s) override;
  bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const vexel::gui::MouseState& s) override;
  void onStopDrag() override;
  void onMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, const vexel::gui::MouseState& s) override;
  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t areaCount, const IntRect* areas) override;

  // Any thread. A change of the value is settled at the next tick: the text is rebuilt
  // there, and the label is marked only when the text it shows differs.
  void onParameterChanged(vexel::client::Parameter* p) override;
  void onBeginParameterEdit(vexel::client::Parameter*) override { setFlag(editing_, true); }
  void onEndParameterEdit(vexel::client::Parameter*) override { setFlag(editing_, false); }
  void onBeginParameterHover(vexel::client::Parameter*) override { setFlag(hovered_, true); }
  void onEndParameterHover(vexel::client::Parameter*) override { setFlag(hovered_, false); }

  RGBA8 currentColor() const;
  ValueText& text() { return text_; }

 private:
  void setFlag(std::atomic<bool>& flag, bool on);
  void settle() override;

  vexel::client::FloatParameter& param_;
  vexel::pbrwidgets::SliderLogic logic_;
  vexel::graphics::Font* font_;
  std::atomic<bool> hovered_{false}, editing_{false};
  ValueText text_;
  vexel::gui::ValueNotices notices_;
};

}  // namespace tolvar::gui
