#pragma once
// An element without pixels that hands its light rig to the compositor every time it is
// drawn, so that a tuning panel can relight the editor live.
#include <cstdint>

#include "vexel/gui/element.h"
#include "vexel/gui/legacypbr.h"

namespace tolvar::gui {

using vexel::graphics::ImageRef;
using vexel::graphics::IntRect;
using vexel::graphics::L16;
using vexel::graphics::RGBA8;
using vexel::gui::Vec3;

class UIPBRTuning : public vexel::gui::UIElement {
 public:
  float level = 1.0f;
  float light1Intensity = 1.0f;
  Vec3 light1Color{0.168f, 0.168f, 0.168f};
  float light2Intensity = 1.0f;
  Vec3 light2Direction{-0.5f, 1.0f, 0.23f};
  Vec3 light2Color{0.3116f, 0.3116f, 0.3936f};
  float light3Intensity = 1.0f;
  Vec3 light3Direction{0.0f, 1.0f, 0.1f};
  Vec3 light3Color{0.12f, 0.12f, 0.12f};
  float ambientOcclusion = 0.03f;
  float skyboxAmount = 0.4f;

  // The compositor is not owned.
  UIPBRTuning(vexel::gui::UIContext* context, vexel::gui::PBRCompositor* compositor);

  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t areaCount, const IntRect* areas) override;

 private:
  vexel::gui::PBRCompositor* compositor_;
};

}  // namespace tolvar::gui
