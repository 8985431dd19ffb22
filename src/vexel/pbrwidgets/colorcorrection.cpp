/*
 * Colour grading through one 256-byte lookup table per channel. The level setters all end in
 * setLevels, which fills the tables with gradedLevel and then marks the element for redraw, so the
 * costly pow runs per table entry and not per pixel. drawRaw maps image pixels through the tables
 * in place. The three tables lie back to back in one aligned block, red first, because
 * channelTables hands out that block as a whole.
 */
#include "vexel/pbrwidgets/colorcorrection.h"

#include <algorithm>
#include <cmath>

#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"

namespace vexel::pbrwidgets {
namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

void buildTable(uint8_t* table, float lift, float gamma, float gain, float contrast) {
  for (int32_t i = 0; i < 256; ++i) table[i] = gradedLevel(i, lift, gamma, gain, contrast);
}

}  // namespace

uint8_t gradedLevel(int32_t i, float lift, float gamma, float gain, float contrast) {
  const float t = float(i) / 255.0f;
  // Lift raises black and leaves white alone: with lift 0.1 and gain 1, input 0 becomes 0.1 and
  // input 255 stays 1. Clamping here keeps a negative base out of pow.
  const float v = clamp01((lift * (1.0f - t) + t) * gain);
  const float exponent = 1.0f / gamma;
  // std::clamp keeps a NaN (a NaN gamma or lift); the saturating conversion below maps it to 0.
  const float g = clamp01(float(std::pow(double(v), double(exponent))));
  // Smoothstep darkens below the middle and brightens above it. With lift 0, gamma 1 and gain 1,
  // input 64 gives about 40.1 at contrast 1 and 64 at contrast 0.
  const float s = g <= 0.0f ? 0.0f : (g >= 1.0f ? 1.0f : g * g * (3.0f - 2.0f * g));
  const float out = g * (1.0f - contrast) + s * contrast;
  // A contrast outside [0, 1] can leave 0..1; it saturates instead of wrapping.
  return uint8_t(std::clamp(saturateToInt32(out * 255.0f + 0.5f), 0, 255));
}

UIColorCorrection::UIColorCorrection(gui::UIContext* context) : UIElement(context, gui::ElementFlags::raw) {
  storage_ = static_cast<uint8_t*>(alignedRealloc(nullptr, kTableBytes, kAlignment));
  red_ = storage_;
  green_ = storage_ + 256;
  blue_ = storage_ + 512;
  for (int32_t i = 0; i < 256; ++i) red_[i] = green_[i] = blue_[i] = uint8_t(i);
}

UIColorCorrection::~UIColorCorrection() {
  alignedFree(storage_, kAlignment);
  storage_ = red_ = green_ = blue_ = nullptr;
}

void UIColorCorrection::setLevelsUniform(float lift, float gamma, float gain, float contrast) {
  setLevels(lift, gamma, gain, contrast, lift, gamma, gain, contrast, lift, gamma, gain, contrast);
}

void UIColorCorrection::setLevelsNoContrast(float rl, float rg, float rk, float gl, float gg, float gk, float bl,
                                            float bg, float bk) {
  setLevels(rl, rg, rk, 0.0f, gl, gg, gk, 0.0f, bl, bg, bk, 0.0f);
}

void UIColorCorrection::setLevels(float rl, float rg, float rk, float rc, float gl, float gg, float gk, float gc,
                                  float bl, float bg, float bk, float bc) {
  buildTable(red_, rl, rg, rk, rc);
  buildTable(green_, gl, gg, gk, gc);
  buildTable(blue_, bl, bg, bk, bc);
  setDirtyWhole(gui::UpdateKind::byFlags);
}

void UIColorCorrection::setLevelsMatrix(const float m[3][4]) {
  setLevels(m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3], m[2][0], m[2][1], m[2][2],
            m[2][3]);
}

// Alpha is left as it was. Areas are not clipped, so they must lie inside the image, and a pixel
// covered by two areas is graded twice.
void UIColorCorrection::drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) {
  const uint8_t* red = red_;
  const uint8_t* green = green_;
  const uint8_t* blue = blue_;
  for (int32_t i = 0; i < areaCount; ++i) {
    const IntRect& r = areas[i];
    if (r.x1 <= r.x0 || r.y1 <= r.y0) continue;
    for (int32_t y = r.y0; y < r.y1; ++y) {
      RGBA8* row = image.row(y);
      for (int32_t x = r.x0; x < r.x1; ++x) {
        RGBA8& p = row[x];
        p.r = red[p.r];
        p.g = green[p.g];
        p.b = blue[p.b];
      }
    }
  }
}

}  // namespace vexel::pbrwidgets
