#pragma once
// An invisible raw-layer element that grades every pixel under it through three 256-entry
// tables built from lift, gamma, gain and contrast per channel. Placed above every other
// raw element over the whole window, it corrects the final frame once per redrawn pixel.
#include <cstdint>

#include "vexel/gui/element.h"

namespace vexel::pbrwidgets {

using gui::ImageRef;
using gui::IntRect;
using gui::RGBA8;

class UIColorCorrection : public gui::UIElement {
 public:
  explicit UIColorCorrection(gui::UIContext* context);
  ~UIColorCorrection() override;

  bool containsPoint(int32_t, int32_t) override { return false; }
  void drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) override;
  // Drawn last, the root grades while it copies the frame to the window.
  const uint8_t* channelTables() const override { return storage_; }

  virtual void setLevelsUniform(float lift, float gamma, float gain, float contrast);
  virtual void setLevelsNoContrast(float redLift, float redGamma, float redGain, float greenLift, float greenGamma,
                                   float greenGain, float blueLift, float blueGamma, float blueGain);
  virtual void setLevels(float redLift, float redGamma, float redGain, float redContrast, float greenLift,
                         float greenGamma, float greenGain, float greenContrast, float blueLift, float blueGamma,
                         float blueGain, float blueContrast);
  // Rows red, green, blue; each (lift, gamma, gain, contrast).
  virtual void setLevelsMatrix(const float matrix[3][4]);

  const uint8_t* redTable() const { return red_; }
  const uint8_t* greenTable() const { return green_; }
  const uint8_t* blueTable() const { return blue_; }

 private:
  static constexpr size_t kTableBytes = 768;
  static constexpr size_t kAlignment = 32;

  uint8_t* storage_;
  uint8_t* red_;
  uint8_t* green_;
  uint8_t* blue_;
};

// One entry of a grading table: input i in 0..255 through lift, gain, gamma and the
// contrast blend toward smoothstep. Out-of-range results saturate to 0..255.
uint8_t gradedLevel(int32_t i, float lift, float gamma, float gain, float contrast);

}  // namespace vexel::pbrwidgets
