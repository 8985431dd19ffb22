#pragma once
// A caption on the raw layer (or the diffuse map) that turns into its parameter's value text
// while any control of the parameter is hovered or edited, and for a hold time after an edit.
// Made interactive, it edits like a slider.
#include <atomic>
#include <cstdint>
#include <limits>
#include <string_view>

#include "tolvar/gui/valuetext.h"
#include "vexel/core/vec.h"
#include "vexel/gui/element.h"
#include "vexel/gui/pendingchanges.h"
#include "vexel/pbrwidgets/sliderlogic.h"

namespace tolvar::gui {

using vexel::graphics::L16;

class UIRawValueLabel : public vexel::gui::UIElement,
                        public vexel::client::IParameterListener,
                        private vexel::gui::PendingChange {
 public:
  float textSize = 16.0f;
  float letterSpacing = 0.0f;
  RGBA8 normalColor{0, 0, 0, 0}, hoveredColor{0, 0, 0, 0}, editingColor{0, 0, 0, 0};
  RGBA8 captionColor{0, 0, 0, 0};
  bool showUnit = false;
  bool spaceBeforeUnit = true;
  bool interactive = false;
  float dragSensitivity = 1.0f;
  bool showValueOnActivity = true;  // false: the value always
  float valueHoldTime = 2.0f;       // seconds
  float hoverHoldTime = 0.0f;

  // The parameter may be null; neither it nor the font is owned. drawOnPBR chooses the
  // diffuse map over the raw layer for good.
  UIRawValueLabel(vexel::gui::UIContext* context, vexel::client::FloatParameter* param, vexel::graphics::Font* font,
                  bool drawOnPBR = false);
  ~UIRawValueLabel() override;

  void onMouseEnter() override;
  void onMouseExit() override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick,
                       const vexel::gui::MouseState& s) override;
  void onStopDrag() override;
  void onMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, const vexel::gui::MouseState& s) override;
  void drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) override;
  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t areaCount, const IntRect* areas) override;
  void onAnimate(double dt, double time) override;

  // Redraws only when the caption changes.
  void setCaption(std::string_view caption);
  void drawText(const ImageRef<RGBA8>& target, int32_t areaCount, const IntRect* areas);

  // Any thread. A change of the value is settled at the next tick: the text is rebuilt
  // there, and the label is marked only when the text it shows differs.
  void onParameterChanged(vexel::client::Parameter* p) override;
  void onBeginParameterEdit(vexel::client::Parameter*) override { setFlag(editing_, true); }
  void onEndParameterEdit(vexel::client::Parameter*) override { setFlag(editing_, false); }
  void onBeginParameterHover(vexel::client::Parameter*) override { setFlag(hovered_, true); }
  void onEndParameterHover(vexel::client::Parameter*) override { setFlag(hovered_, false); }

  bool valueShown() const { return valueShown_.load(); }
  ValueText& text() { return text_; }

 private:
  void setFlag(std::atomic<bool>& flag, bool on);
  void settle() override;
  bool editable() const { return interactive && param_ != nullptr; }

  vexel::client::FloatParameter* param_;
  bool drawOnPBR_;
  vexel::pbrwidgets::SliderLogic logic_;
  vexel::graphics::Font* font_;
  std::atomic<bool> hovered_{false}, editing_{false}, valueShown_{false};
  bool lastVisibility_ = false;
  bool forceUpdate_ = true;
  double timeSinceEdit_ = std::numeric_limits<double>::infinity();
  double timeSinceHover_ = std::numeric_limits<double>::infinity();
  vexel::Vec<char> caption_;
  ValueText text_;
  vexel::gui::ValueNotices notices_;
};

}  // namespace tolvar::gui
