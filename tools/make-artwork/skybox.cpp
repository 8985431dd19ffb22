/*
 * Draws the picture row by row from the top. A vertical gradient gives a pixel its base colour,
 * then the panels in kSoftboxes are blended over it in table order, so a later panel would cover
 * an earlier one where they overlap. Positions are fractions of the picture, so the layout holds
 * if its size changes.
 */
#include "skybox.h"

#include <algorithm>
#include <cmath>

#include "surface.h"

namespace artwork {
namespace {

struct Softbox {
  float x0, y0, x1, y1;  // in 0..1 of the picture
  float r, g, b;         // brightness per channel
  float softness;        // edge width, in the same units
};

constexpr Softbox kSoftboxes[] = {
    {0.08f, 0.10f, 0.30f, 0.34f, 1.00f, 0.98f, 0.95f, 0.05f},
    {0.62f, 0.06f, 0.92f, 0.22f, 0.95f, 0.94f, 0.92f, 0.06f},
    {0.40f, 0.30f, 0.56f, 0.40f, 0.70f, 0.66f, 0.60f, 0.04f},
    {0.00f, 0.52f, 1.00f, 0.56f, 0.35f, 0.33f, 0.30f, 0.02f},
};

}  // namespace

std::vector<uint8_t> drawSkybox() {
  std::vector<uint8_t> rgb(size_t(kSkyboxWidth) * kSkyboxHeight * 3);
  for (int32_t y = 0; y < kSkyboxHeight; ++y) {
    const float v = (float(y) + 0.5f) / float(kSkyboxHeight);
    // Ceiling to floor: a light grey falling to a dark warm floor below the horizon.
    const float sky = 0.42f - 0.22f * v;
    // 0 down to v = 0.5 and 1 from v = 0.62 on, so the ceiling and floor colours cross over inside
    // that band.
    const float floor = smoothstep(0.5f, 0.62f, v);
    for (int32_t x = 0; x < kSkyboxWidth; ++x) {
      const float u = (float(x) + 0.5f) / float(kSkyboxWidth);
      float r = sky * (1.0f - floor) + 0.07f * floor, g = sky * (1.0f - floor) + 0.065f * floor;
      float b = (sky - 0.02f) * (1.0f - floor) + 0.055f * floor;
      for (const Softbox& s : kSoftboxes) {
        // softness is both the corner radius and half the fade: on the outline d is 0 and c is
        // 0.5, and from d = softness outwards the panel adds nothing. It must not exceed half the
        // shorter side; the last panel, 0.04 high with 0.02, is at that limit.
        const float d = roundedRectDistance(u, v, s.x0, s.y0, s.x1, s.y1, s.softness);
        const float c = 1.0f - smoothstep(-s.softness, s.softness, d);
        r += (s.r - r) * c;
        g += (s.g - g) * c;
        b += (s.b - b) * c;
      }
      uint8_t* p = &rgb[(size_t(y) * kSkyboxWidth + size_t(x)) * 3];
      p[0] = uint8_t(std::clamp(r, 0.0f, 1.0f) * 255.0f + 0.5f);
      p[1] = uint8_t(std::clamp(g, 0.0f, 1.0f) * 255.0f + 0.5f);
      p[2] = uint8_t(std::clamp(b, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
  }
  return rgb;
}

}  // namespace artwork
