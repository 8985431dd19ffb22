/*
 * Draws the knob body by turning each destination pixel back by the value angle into an upright
 * picture, sampling there and blending into the maps. Five-frame strips are resized to the
 * element's size in onReflow and drawn by drawFiveFrames. Three-frame strips go through
 * updateFrameCache into one wide image for drawThreeFrames. drawKnobBody repeats that update
 * before drawing, because sampleScale can change without a reflow.
 */
#include "vexel/pbrwidgets/imageknob.h"

#include <algorithm>
#include <cmath>

#include "vexel/core/convert.h"
#include "vexel/graphics/draw.h"
#include "vexel/graphics/picture.h"
#include "vexel/graphics/resize.h"
#include "vexel/gui/context.h"

namespace vexel::pbrwidgets {
namespace {

namespace G = graphics;

// Bilinear sample of an image at (x, y), coordinates clamped to it; channels as floats.
template <typename P>
void bilinear(const OwnedImage<P>& image, float x, float y, float out[4]) {
  // The image needs at least one pixel, or the clamp bounds cross. Clamped coordinates are not
  // negative, so the integer casts round down. At x = 2.25 pixel 2 weighs 0.75 and pixel 3 weighs
  // 0.25.
  const float fx = std::clamp(x, 0.0f, float(image.width - 1)), fy = std::clamp(y, 0.0f, float(image.height - 1));
  const int32_t x0 = int32_t(fx), y0 = int32_t(fy);
  const int32_t x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
  const float tx = fx - float(x0), ty = fy - float(y0);
  auto channels = [&image](int32_t px, int32_t py, float c[4]) {
    const P& p = image.at(px, py);
    if constexpr (std::is_same_v<P, L16>) {
      c[0] = c[1] = c[2] = c[3] = float(p);
    } else {
      c[0] = float(p.r), c[1] = float(p.g), c[2] = float(p.b), c[3] = float(p.a);
    }
  };
  float a[4], b[4], c[4], d[4];
  channels(x0, y0, a), channels(x1, y0, b), channels(x0, y1, c), channels(x1, y1, d);
  for (int32_t i = 0; i < 4; ++i)
    out[i] = (a[i] * (1 - tx) + b[i] * tx) * (1 - ty) + (c[i] * (1 - tx) + d[i] * tx) * ty;
}

// Saturates without adding a rounding half, so callers with fractional values add 0.5 first.
uint8_t byteOf(float v) { return uint8_t(std::clamp(saturateToInt32(v), 0, 255)); }

// floor(v / 255) for v up to 255 x 255.
uint32_t divide255(uint32_t v) { return (v * 32897u) >> 23; }

// One frame of a strip as a view: frame k of side n, pixels of type P.
template <typename P>
ImageRef<P> frameOf(const tinct::TinctImage& strip, int32_t k, int32_t n) {
  // Frames share their rows, so each view keeps the strip's pitch and only its start moves. P must
  // match the strip's real pixel type, since the cast does not check it.
  return {n, n, strip.pitch, reinterpret_cast<P*>(strip.data + int64_t(k) * n * int64_t(sizeof(P)))};
}

}  // namespace

UIImageKnob::UIImageKnob(gui::UIContext* context, KnobImage* image, Param param)
    : UIKnob(context, param), image_(image) {}

void UIImageKnob::onReflow() {
  if (!image_->isFiveFrameLayout()) {
    updateFrameCache();
    return;
  }
  const int32_t w = width(), h = height(), n = image_->image.width / 5;
  // Leaves the earlier maps in place. Before a first successful reflow there are none, which
  // drawKnobBody checks through levelCount.
  if (w <= 0 || h <= 0 || n <= 0) return;
  scratchL16_.setSize(n, n);
  scratchRGBA8_.setSize(n, n);
  coverageMap_.size(1, w, h);
  depthMap_.size(1, w, h);
  diffuseMap_.size(1, w, h);
  materialMap_.size(1, w, h);
  const ImageRef<RGBA8> coverage = frameOf<RGBA8>(image_->image, 0, n), depth = frameOf<RGBA8>(image_->image, 2, n);
  // Multiplying by 257 spreads a byte over the full 16-bit range: 255 becomes 65535.
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) scratchL16_.at(x, y) = L16(coverage.at(x, y).r * 257);
  G::fitPicture(scratchL16_.view(), coverageMap_.level(0).view(), G::ResizeLayout::oneChannel,
                G::ResizeDataType::uint16, G::ResizeFilter::defaultChoice);
  // Depth is the mean of the three colours, widened to 16 bits: (10, 20, 30) gives 60 * 257 / 3 =
  // 5140. The added 0.5 rounds, because the cast truncates.
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) {
      const RGBA8 p = depth.at(x, y);
      scratchL16_.at(x, y) = L16(float(uint32_t(p.r) + p.g + p.b) * 257.0f / 3.0f + 0.5f);
    }
  G::fitPicture(scratchL16_.view(), depthMap_.level(0).view(), G::ResizeLayout::oneChannel, G::ResizeDataType::uint16,
                G::ResizeFilter::mks2021);
  for (auto [k, target] : {std::pair{1, &diffuseMap_}, std::pair{3, &materialMap_}}) {
    const ImageRef<RGBA8> frame = frameOf<RGBA8>(image_->image, k, n);
    for (int32_t y = 0; y < n; ++y) std::copy(frame.row(y), frame.row(y) + n, scratchRGBA8_.row(y));
    G::fitPicture(scratchRGBA8_.view(), target->level(0).view(), G::ResizeLayout::fourChannel,
                  G::ResizeDataType::uint8, G::ResizeFilter::mks2013Blend);
  }
}

// The scaled size is the only key for a rebuild, so an unchanged size makes the call cheap enough
// for every draw. The size is stored before the guard below, and with a width or height of zero
// drawThreeFrames rejects every sample, whatever pixels the cache still holds.
void UIImageKnob::updateFrameCache() {
  const int32_t cw = saturateToInt32(sampleScale * float(width()) + 0.5f);
  const int32_t ch = saturateToInt32(sampleScale * float(height()) + 0.5f);
  if (cw == frameCacheWidth_ && ch == frameCacheHeight_) return;
  frameCacheWidth_ = cw;
  frameCacheHeight_ = ch;
  const int32_t n = image_->image.width / 3;
  if (cw <= 0 || ch <= 0 || n <= 0) return;
  frameCache_.size(1, 3 * cw, ch);
  const ImageRef<RGBA16> cache = frameCache_.level(0).view();
  const int32_t filters[3] = {G::ResizeFilter::mks2013Blend, G::ResizeFilter::mks2021, G::ResizeFilter::mks2013Blend};
  // Each frame is resized from its own view into its own third of the cache. With cw = 100, frame
  // 1 fills columns 100 to 199.
  for (int32_t k = 0; k < 3; ++k)
    G::fitPicture(frameOf<RGBA16>(image_->image, k, n), cache.crop({k * cw, 0, (k + 1) * cw, ch}),
                  G::ResizeLayout::rgbaPremultiplied, G::ResizeDataType::uint16, filters[k]);
}

// The hovered value follows pointerLook, whereas the plain knob body in UIKnob uses its own disc
// test for hovering.
uint8_t UIImageKnob::emissive() const {
  switch (pointerLook(*this)) {
    case PointerLook::dragged:
      return frameEmissiveDragged;
    case PointerLook::hovered:
      return frameEmissiveHovered;
    case PointerLook::idle:
      break;
  }
  return frameEmissiveIdle;
}

void UIImageKnob::drawKnobBody(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                               const ImageRef<RGBA8>& material, int32_t areaCount, const IntRect* areas) {
  const bool five = image_->isFiveFrameLayout();
  if (!five) updateFrameCache();
  // valueAngle counts from +x, while the picture points up. A knob angle of 0 arrives as 3 pi / 2
  // and becomes a full turn here, so c = 1, s = 0 and the frame is drawn unrotated.
  const float phi = float(double(valueAngle()) + 3.14159265358979323846 / 2.0);
  const float c = std::cos(phi), s = std::sin(phi);
  for (int32_t i = 0; i < areaCount; ++i) {
    // Clipped against the diffuse map alone. The depth and material maps are indexed with the same
    // coordinates and must be at least as large.
    const IntRect area = areas[i].intersected({0, 0, diffuse.width, diffuse.height});
    if (area.empty()) continue;
    if (five) {
      if (coverageMap_.levelCount() > 0) drawFiveFrames(diffuse, depth, material, area, c, s);
    } else if (frameCache_.levelCount() > 0) {
      drawThreeFrames(diffuse, depth, material, area, c, s);
    }
  }
}

void UIImageKnob::drawFiveFrames(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                                 const ImageRef<RGBA8>& material, const IntRect& area, float c, float s) {
  const Geometry g = geometry();
  const float w = float(width()), h = float(height());
  const uint32_t e = emissive();
  const OwnedImage<L16>& coverage = coverageMap_.level(0);
  for (int32_t y = area.y0; y < area.y1; ++y)
    for (int32_t x = area.x0; x < area.x1; ++x) {
      const float dx = float(x) - g.cx, dy = float(y) - g.cy;
      // This is the inverse rotation, from the screen into the frame. After a quarter turn (c = 0,
      // s = 1) a pixel 10 to the right of the centre reads 10 above the frame's middle, so the
      // picture's top shows on the right, which is clockwise.
      const float sx = dx * c + dy * s + w / 2.0f, sy = dy * c - dx * s + h / 2.0f;
      // Each coordinate against its own side, so wide and tall knobs keep their whole frame.
      if (!(sx >= 0.5f && sx < w - 0.5f && sy >= 0.5f && sy < h - 0.5f)) continue;
      float cov[4];
      // sx and sy measure from the frame's edge with pixel centres at halves, while bilinear takes
      // pixel indices, hence the shift by 0.5.
      bilinear(coverage, sx - 0.5f, sy - 0.5f, cov);
      if (!(cov[0] > 0.0f)) continue;
      const uint32_t k = uint32_t(std::clamp(saturateToInt32(cov[0] / 257.0f + 0.5f), 0, 255));
      float p[4];
      if (drawDiffuse) {
        bilinear(diffuseMap_.level(0), sx - 0.5f, sy - 0.5f, p);
        // Alpha carries emission, so the pointer's emission is added to the frame's own and stops
        // at 255: 200 + 100 stores 255.
        const RGBA8 colour{byteOf(p[0] + 0.5f), byteOf(p[1] + 0.5f), byteOf(p[2] + 0.5f),
                           uint8_t(std::min(255, saturateToInt32(p[3] + 0.5f + float(e))))};
        diffuse.at(x, y) = G::blendCoverage(diffuse.at(x, y), colour, k);
      }
      if (drawMaterial) {
        bilinear(materialMap_.level(0), sx - 0.5f, sy - 0.5f, p);
        const RGBA8 colour{byteOf(p[0] + 0.5f), byteOf(p[1] + 0.5f), byteOf(p[2] + 0.5f), byteOf(p[3] + 0.5f)};
        material.at(x, y) = G::blendCoverage(material.at(x, y), colour, k);
      }
      if (drawDepth) {
        bilinear(depthMap_.level(0), sx - 0.5f, sy - 0.5f, p);
        // Depth is mixed in 16 bits with the unrounded coverage instead of k. With f = 0.5, an old
        // depth of 20000 and a picture depth of 60000 give 40000.
        const float f = cov[0] / 65535.0f;
        depth.at(x, y) = L16(std::clamp(saturateToInt32((1.0f - f) * float(depth.at(x, y)) + p[0] * f + 0.5f), 0, 65535));
      }
    }
}

void UIImageKnob::drawThreeFrames(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                                  const ImageRef<RGBA8>& material, const IntRect& area, float c, float s) {
  const Geometry g = geometry();
  const float cw = float(frameCacheWidth_), ch = float(frameCacheHeight_);
  const uint32_t e = emissive();
  const OwnedImage<RGBA16>& cache = frameCache_.level(0);
  auto sample = [&](int32_t frame, bool cubic, float sx, float sy, float out[4]) {
    // The frames lie side by side in one image, so bilinear's clamp does not stop at a frame's
    // edge. The range test on sx in the pixel loop does that: with sx below cw - 0.5, the
    // right-hand neighbour is at most the frame's last column.
    const float fx = sx + float(frame) * cw;
    if (cubic) {
      const graphics::RGBAf v = frameCache_.sampleCubic(0, fx, sy);
      out[0] = v.r, out[1] = v.g, out[2] = v.b, out[3] = v.a;
    } else {
      bilinear(cache, fx - 0.5f, sy - 0.5f, out);
    }
  };
  // The premultiplied blend of one 16-bit sample over a byte pixel; alpha gets `alpha`.
  auto over = [](RGBA8 old, const float p[4], uint32_t k, uint8_t alpha) {
    // The sample is already multiplied by its alpha, so only the old value is scaled. With old
    // 200, k = 128 and v = 25700, that is 99 + 100 = 199.
    auto channel = [k](uint8_t o, float v) {
      return byteOf(float(divide255(uint32_t(o) * (255 - k))) + float(byteOf(v / 257.0f + 0.5f)));
    };
    return RGBA8{channel(old.r, p[0]), channel(old.g, p[1]), channel(old.b, p[2]),
                 byteOf(float(divide255(uint32_t(old.a) * (255 - k))) + float(alpha))};
  };
  for (int32_t y = area.y0; y < area.y1; ++y)
    for (int32_t x = area.x0; x < area.x1; ++x) {
      const float dx = float(x) - g.cx, dy = float(y) - g.cy;
      const float sx = sampleScale * (dx * c + dy * s) + cw / 2.0f, sy = sampleScale * (dy * c - dx * s) + ch / 2.0f;
      if (!(sx >= 0.5f && sx < cw - 0.5f && sy >= 0.5f && sy < ch - 0.5f)) continue;
      float p[4];
      if (drawDiffuse) {
        sample(0, diffuseCubic != 0, sx, sy, p);
        if (p[3] > 0.0f) {
          const uint32_t k = byteOf(p[3] / 257.0f + 0.5f);
          // Here the frame's alpha is coverage, so emission comes from the pointer state alone,
          // scaled by coverage: k = 128 and e = 30 add 15.
          diffuse.at(x, y) = over(diffuse.at(x, y), p, k, uint8_t(divide255(k * e)));
        }
      }
      if (drawMaterial) {
        sample(2, materialCubic != 0, sx, sy, p);
        if (p[3] > 0.0f) {
          const uint32_t k = byteOf(p[3] / 257.0f + 0.5f);
          material.at(x, y) = over(material.at(x, y), p, k, uint8_t(k));
        }
      }
      if (drawDepth) {
        sample(1, depthCubic != 0, sx, sy, p);
        if (p[3] > 0.0f) {
          // Green is premultiplied as well, so it is added unscaled to what shows through of the
          // old depth. At half alpha, 30000 over an old 20000 gives 40000.
          const float v = std::min(65535.0f, p[1] + (1.0f - p[3] / 65535.0f) * float(depth.at(x, y)));
          depth.at(x, y) = L16(std::clamp(saturateToInt32(v + 0.5f), 0, 65535));
        }
      }
    }
}

}  // namespace vexel::pbrwidgets
