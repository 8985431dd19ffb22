#pragma once
// The background as float planes at map size: colour, emission, the three material
// channels and height in pixels. Shapes are signed distances, so every edge is
// anti-aliased and every bevel follows the same outline as its fill.
#include <cmath>
#include <cstdint>
#include <vector>

namespace artwork {

// Colour 0..1 per channel and a material: roughness, metalness, specular strength 0..1.
struct Finish {
  float r, g, b;
  float roughness, metalness, specular;
};

class Surface {
 public:
  Surface(int32_t width, int32_t height);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  size_t index(int32_t x, int32_t y) const { return size_t(y) * size_t(width_) + size_t(x); }

  // Lays a finish over pixel (x, y) with the given coverage 0..1.
  void paint(int32_t x, int32_t y, const Finish& finish, float coverage);
  void setHeight(int32_t x, int32_t y, float heightPixels, float coverage);
  void addHeight(int32_t x, int32_t y, float deltaPixels) { elevation[index(x, y)] += deltaPixels; }
  void setEmission(int32_t x, int32_t y, float value, float coverage);

  // Calls fn(x, y, px, py) for every pixel of the box that lies in the surface, with
  // (px, py) the pixel's centre in design units (the surface is `scale` pixels per unit).
  template <typename Fn>
  void forBox(float x0, float y0, float x1, float y1, Fn fn) {
    const int32_t ix0 = clampX(int32_t(std::floor(x0 * scale)) - 2), ix1 = clampX(int32_t(std::ceil(x1 * scale)) + 2);
    const int32_t iy0 = clampY(int32_t(std::floor(y0 * scale)) - 2), iy1 = clampY(int32_t(std::ceil(y1 * scale)) + 2);
    for (int32_t y = iy0; y < iy1; ++y)
      for (int32_t x = ix0; x < ix1; ++x) fn(x, y, (float(x) + 0.5f) / scale, (float(y) + 0.5f) / scale);
  }

  float scale = 2.0f;
  std::vector<float> red, green, blue, emission, roughness, metalness, specular, elevation;

 private:
  int32_t clampX(int32_t x) const { return x < 0 ? 0 : (x > width_ ? width_ : x); }
  int32_t clampY(int32_t y) const { return y < 0 ? 0 : (y > height_ ? height_ : y); }
  int32_t width_, height_;
};

// Signed distances in design units: negative inside.
float circleDistance(float px, float py, float cx, float cy, float radius);
float roundedRectDistance(float px, float py, float x0, float y0, float x1, float y1, float radius);
// Coverage of a pixel `pixelsPerUnit` wide at signed distance d.
float coverageAt(float d, float pixelsPerUnit);
float smoothstep(float edge0, float edge1, float x);
// Deterministic noise in [-1, 1] of integer coordinates and a seed.
float hashNoise(int32_t x, int32_t y, uint32_t seed);

}  // namespace artwork
