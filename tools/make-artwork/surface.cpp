/*
 * Blends values into per-pixel float planes and supplies the distance, coverage and noise
 * functions used to draw on them. coverageAt turns a signed distance into a weight from 0 to 1,
 * the range that paint, setHeight and setEmission expect as c: 0 keeps the old value and 1
 * replaces it. Pixel coordinates are not range-checked here, so a caller must stay inside the
 * surface, as forBox does.
 */
#include "surface.h"

#include <algorithm>

namespace artwork {

Surface::Surface(int32_t width, int32_t height) : width_(width), height_(height) {
  const size_t n = size_t(width) * size_t(height);
  for (auto* plane : {&red, &green, &blue, &emission, &roughness, &metalness, &specular, &elevation})
    plane->assign(n, 0.0f);
}

void Surface::paint(int32_t x, int32_t y, const Finish& f, float c) {
  if (c <= 0.0f) return;
  const size_t i = index(x, y);
  auto mix = [c](float& v, float to) { v += (to - v) * c; };
  mix(red[i], f.r);
  mix(green[i], f.g);
  mix(blue[i], f.b);
  mix(roughness[i], f.roughness);
  mix(metalness[i], f.metalness);
  mix(specular[i], f.specular);
}

void Surface::setHeight(int32_t x, int32_t y, float h, float c) {
  float& v = elevation[index(x, y)];
  v += (h - v) * c;
}

void Surface::setEmission(int32_t x, int32_t y, float value, float c) {
  float& v = emission[index(x, y)];
  v += (value - v) * c;
}

float circleDistance(float px, float py, float cx, float cy, float radius) {
  return std::hypot(px - cx, py - cy) - radius;
}

float roundedRectDistance(float px, float py, float x0, float y0, float x1, float y1, float radius) {
  // Shrinks the rectangle by the radius, measures the distance to that core and takes the radius
  // off again, which rounds the corners. The radius must not exceed half the shorter side.
  const float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
  const float qx = std::fabs(px - (x0 + x1) * 0.5f) - hx, qy = std::fabs(py - (y0 + y1) * 0.5f) - hy;
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// The fade is one pixel wide: at 2 pixels per unit, d = -0.25 gives 1, d = 0 gives 0.5 and d =
// 0.25 gives 0.
float coverageAt(float d, float pixelsPerUnit) { return std::clamp(0.5f - d * pixelsPerUnit, 0.0f, 1.0f); }

float smoothstep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

float hashNoise(int32_t x, int32_t y, uint32_t seed) {
  // The casts to unsigned make negative coordinates and overflowing products wrap in a defined
  // way, so results repeat exactly.
  uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return float(h & 0xffffu) / 32767.5f - 1.0f;
}

}  // namespace artwork
