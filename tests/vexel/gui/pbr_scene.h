#pragma once
// A small synthetic scene that touches every lighting pass: a plane, a raised dome, a pit,
// an emissive spot, a metal and a rough patch, lit with a procedural skybox.
#include <algorithm>
#include <cmath>

#include "vexel/core/object.h"
#include "vexel/gui/legacypbr.h"
#include "pbr_maps.h"

namespace vexel::gui::testing {

// 1 at the centre of a disc, 0 from its radius on, smooth in between.
inline float discProfile(float x, float y, float cx, float cy, float radius) {
  const float dx = x - cx, dy = y - cy;
  const float t = std::sqrt(dx * dx + dy * dy) / radius;
  return t >= 1.0f ? 0.0f : 1.0f - t * t;
}

// Laid out on 256 x 192 and stretched to the maps' size.
inline void drawScene(PBRMaps& maps) {
  maps.fill({150, 150, 160, 0}, {140, 0, 90, 0}, 30000);
  OwnedImage<RGBA8>& diffuse = maps.diffuse.level(0);
  OwnedImage<RGBA8>& material = maps.material.level(0);
  OwnedImage<L16>& depth = maps.depth.level(0);
  const float s = float(maps.width()) / 256;
  for (int32_t y = 0; y < maps.height(); ++y)
    for (int32_t x = 0; x < maps.width(); ++x) {
      const float u = (float(x) + 0.5f) / s, v = (float(y) + 0.5f) / s;  // layout coordinates
      if (const float dome = discProfile(u, v, 72, 70, 46); dome > 0) {
        depth.at(x, y) = L16(30000 + 18000 * std::sqrt(dome));
        diffuse.at(x, y) = {190, 70, 60, 0};
        material.at(x, y) = {50, 110, 220, 0};
      }
      if (const float pit = discProfile(u, v, 190, 62, 28); pit > 0) {
        depth.at(x, y) = L16(30000 - 16000 * std::min(1.0f, 2 * pit));
        diffuse.at(x, y) = {120, 125, 135, 0};
      }
      if (u >= 20 && u < 100 && v >= 136 && v < 180) {
        diffuse.at(x, y) = {210, 180, 110, 0};
        material.at(x, y) = {30, 255, 255, 0};
      }
      if (u >= 112 && u < 170 && v >= 136 && v < 180) {
        diffuse.at(x, y) = {110, 160, 120, 0};
        material.at(x, y) = {255, 0, 40, 0};
      }
      if (const float glow = discProfile(u, v, 212, 150, 14); glow > 0) {
        diffuse.at(x, y) = {255, 200, 80, uint8_t(std::min(255.0f, 400 * glow))};
        material.at(x, y) = {200, 0, 0, 0};
      }
    }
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
