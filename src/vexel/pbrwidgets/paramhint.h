#pragma once
// A small panel bound to one parameter that shows the value text while the parameter is
// edited from the GUI and for a hold time after its last change: it slides in from the
// bottom, zooms its inner box in, and fades out. Host automation alone never shows it.
#include <atomic>
#include <cstdint>
#include <limits>

#include "vexel/client/params.h"
#include "vexel/graphics/font.h"
#include "vexel/gui/bufferedelement.h"

namespace vexel::pbrwidgets {

using graphics::ImageRef;
using graphics::L16;
using graphics::L8;
using graphics::RGBA8;

class UIParamHint : public gui::UIBufferedElementPBR, public client::IParameterListener {
 public:
  double fadeInTime = 0.15;  // seconds
  double fadeOutTime = 0.3;
  double holdTime = 0.85;
  float textSize = 9.5f;
  RGBA8 panelColor{90, 90, 90, 0};
  RGBA8 textColorFrom{90, 90, 90, 0}, textColorTo{42, 42, 42, 0};
  RGBA8 boxColorFrom{90, 90, 90, 0}, boxColorTo{245, 245, 245, 30};
  RGBA8 boxMaterial{0, 255, 192, 255};
  RGBA8 backgroundMaterial{155, 240, 69, 255};
  float backgroundMaterialStrength = 0.05f;
  uint16_t boxDepthFrom = 0, boxDepthTo = 50000;

  // The parameter and the font are not owned.
  UIParamHint(gui::UIContext* context, client::Parameter* param, graphics::Font* font);
  ~UIParamHint() override;

  void onAnimate(double dt, double time) override;
  void drawBufferedPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
                       const ImageRef<L8>& diffuseOpacity, const ImageRef<L8>& depthOpacity,
                       const ImageRef<L8>& materialOpacity) override;

  // Any thread.
  void onParameterChanged(client::Parameter*) override;
  void onBeginParameterEdit(client::Parameter*) override { editCount_.fetch_add(1); }
  void onEndParameterEdit(client::Parameter*) override { editCount_.fetch_sub(1); }

  float visibility() const { return visibility_; }
  std::string_view text() const { return {buffer_, textLength_}; }

 private:
  void formatText();

  client::Parameter& param_;
  graphics::Font* font_;
  std::atomic<int32_t> editCount_{0};
  std::atomic<uint8_t> changed_{0};
  float visibility_ = 0.0f;
  double timeSinceChange_ = std::numeric_limits<double>::infinity();
  char buffer_[256] = {};
  size_t textLength_ = 0;
};

}  // namespace vexel::pbrwidgets
