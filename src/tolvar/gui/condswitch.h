#pragma once
// An on/off switch enabled by up to two "parameter equals value" conditions of its own:
// drawn in its disabled colours while they fail, optionally deaf to the mouse then, and
// optionally forcing them true when it is toggled.
#include <atomic>
#include <cstdint>

#include "vexel/pbrwidgets/onoffswitch.h"

namespace tolvar::gui {

using vexel::graphics::ImageRef;
using vexel::graphics::IntRect;
using vexel::graphics::L16;
using vexel::graphics::RGBA8;
using vexel::gui::MouseState;

class UICondSwitch : public vexel::pbrwidgets::UIOnOffSwitch, public vexel::client::IParameterListener {
 public:
  bool forceValuesOnClick = false;
  RGBA8 disabledDiffuseOn{128, 128, 128, 0};
  RGBA8 disabledDiffuseOff{128, 128, 128, 0};

  // Without conditions the switch is enabled.
  UICondSwitch(vexel::gui::UIContext* context, Param param);
  ~UICondSwitch() override;

  bool containsPoint(int32_t x, int32_t y) override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& s) override;
  bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const MouseState& s) override;
  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t areaCount, const IntRect* areas) override;
  // Any thread: a condition parameter changed.
  void onParameterChanged(vexel::client::Parameter* p) override;

  // Integer, enumeration or bool parameters only; a third condition is a fatal trap.
  void addCondition(vexel::client::Parameter* p, int32_t value);
  // While the conditions fail the switch takes no mouse; there is no way back.
  void setDisabledWhenFalse() { disabledWhenFalse_ = true; }
  int32_t conditionResult() const { return result_.load(std::memory_order_acquire); }

 private:
  void evaluate();
  void applyForcedValues();

  bool disabledWhenFalse_ = false;
  vexel::client::Parameter* conditionParams_[2] = {};
  int32_t conditionValues_[2] = {};
  std::atomic<int32_t> result_{-1};
};

}  // namespace tolvar::gui
