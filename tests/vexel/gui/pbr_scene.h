#pragma once
// A small synthetic scene that touches every lighting pass: a plane, a raised dome, a pit,
// an emissive spot, a metal and a rough patch, lit with a procedural skybox.
#include <algorithm>
#include <cmath>

#include "vexel/core/object.h"
#include "vexel/graphics/draw.h"
#include "vexel/gui/legacypbr.h"
#include "pbr_maps.h"

namespace vexel::gui::testing {

// 1 at the centre of a disc, 0 from its radius on, smooth in between.
inline float discProfile(float x, float y, float cx, float cy, float radius) {
  const float dx = x - cx, dy = y - cy;
  const float t = std::sqrt(dx * dx + dy * dy) / radius;
  return t >= 1.0f ? 0.0f : 1.0f - t * t;
}

// Paints a disc of one colour and material; discProfile gives the edge.
inline void paintDisc(PBRMaps& maps, float s, float cx, float cy, float radius, RGBA8 base, RGBA8 mat,
                      bool glowing = false) {
  for (int32_t y = 0; y < maps.height(); ++y)
    for (int32_t x = 0; x < maps.width(); ++x) {
      const float inside = discProfile((float(x) + 0.5f) / s, (float(y) + 0.5f) / s, cx, cy, radius);
      if (inside <= 0) continue;
      RGBA8 c = base;
      if (glowing) c.a = uint8_t(std::min(255.0f, 400 * inside));
      maps.diffuse.level(0).at(x, y) = c;
      maps.material.level(0).at(x, y) = mat;
    }
}

// Laid out on 256 x 192 and stretched to the maps' size. Depth comes from the soft-disc and
// rectangle fills; the colour of round areas from plain loops, since the round colour
// fill measures angles with the C runtime's arc tangent, which differs between platforms.
inline void drawScene(PBRMaps& maps) {
  maps.fill({150, 150, 160, 0}, {140, 0, 90, 0}, 30000);
  const float s = float(maps.width()) / 256;
  const ImageRef<RGBA8> diffuse = maps.diffuse.level(0).view(), material = maps.material.level(0).view();
  const ImageRef<L16> depth = maps.depth.level(0).view();

  // The dome: one soft disc, 1 - (d / r)^2.4 of its height.
  paintDisc(maps, s, 72, 70, 46, {190, 70, 60, 0}, {50, 110, 220, 0});
  graphics::fillSoftDiscL16(depth, 72 * s, 70 * s, 0.0f, 46 * s, 48000, 1.0f);
  // The pit, with a soft rim.
  paintDisc(maps, s, 190, 62, 28, {120, 125, 135, 0}, {140, 0, 90, 0});
  graphics::fillSoftDiscL16(depth, 190 * s, 62 * s, 14 * s, 28 * s, 14000, 1.0f);
  // A metal and a rough patch.
  graphics::fillRectAlpha(diffuse, int32_t(20 * s), int32_t(136 * s), int32_t(100 * s), int32_t(180 * s),
                          {210, 180, 110, 0}, 1.0f);
  graphics::fillRectAlpha(material, int32_t(20 * s), int32_t(136 * s), int32_t(100 * s), int32_t(180 * s),
                          {30, 255, 255, 0}, 1.0f);
  graphics::fillRectAlpha(diffuse, int32_t(112 * s), int32_t(136 * s), int32_t(170 * s), int32_t(180 * s),
                          {110, 160, 120, 0}, 1.0f);
  graphics::fillRectAlpha(material, int32_t(112 * s), int32_t(136 * s), int32_t(170 * s), int32_t(180 * s),
                          {255, 0, 40, 0}, 1.0f);
  // The emissive spot.
  paintDisc(maps, s, 212, 150, 14, {255, 200, 80, 0}, {200, 0, 0, 0}, true);
  maps.regenerate();
}

// Blue sky to a pale horizon, brown ground below, and a sun.
inline OwnedImage<RGBA8>* createSkybox() {
  auto* sky = createObject<OwnedImage<RGBA8>>();
  sky->setSize(128, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      RGBA8 c;
      if (y < 32) {
        const float t = float(y) / 32;
        c = {uint8_t(70 + 160 * t), uint8_t(120 + 110 * t), uint8_t(220 + 20 * t), 255};
      } else {
        c = {90, 70, 50, 255};
      }
      if (discProfile(float(x) + 0.5f, float(y) + 0.5f, 40, 14, 7) > 0) c = {255, 250, 220, 255};
      sky->at(x, y) = c;
    }
  return sky;
}

}  // namespace vexel::gui::testing
