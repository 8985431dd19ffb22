/*
 * Draws nothing itself: each drawPBR call passes the light, ambient occlusion and skybox settings
 * to the compositor, so changed fields take effect at the next draw.
 */
#include "tolvar/gui/pbrtuning.h"

#include <cmath>

namespace tolvar::gui {
namespace {

Vec3 scaled(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
// The vector must not have zero length; (3, 4, 0) becomes (0.6, 0.8, 0).
Vec3 normalized(Vec3 v) { return scaled(v, 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)); }

}  // namespace

UIPBRTuning::UIPBRTuning(vexel::gui::UIContext* context, vexel::gui::PBRCompositor* compositor)
    : UIElement(context, vexel::gui::ElementFlags::pbr), compositor_(compositor) {}

void UIPBRTuning::drawPBR(const ImageRef<RGBA8>&, const ImageRef<L16>&, const ImageRef<RGBA8>&, int32_t,
                          const IntRect*) {
  // One factor scales the colours and amounts but no direction: level 0.5 gives 0.7, so a light
  // intensity of 2 becomes 1.4.
  const float e = level * 1.4f;
  compositor_->setLight1Color(scaled(light1Color, light1Intensity * e));
  compositor_->setLight2Direction(normalized(light2Direction));
  compositor_->setLight2Color(scaled(light2Color, light2Intensity * e));
  compositor_->setLight3Direction(normalized(light3Direction));
  compositor_->setLight3Color(scaled(light3Color, light3Intensity * e));
  compositor_->setAmbientOcclusionAmount(ambientOcclusion * e);
  compositor_->setSkyboxAmount(skyboxAmount * e);
}

}  // namespace tolvar::gui
