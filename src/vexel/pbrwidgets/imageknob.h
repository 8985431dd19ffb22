#pragma once
// A knob whose body is a film strip of square frames turned about the knob's centre by the
// value angle, so that a picture of a knob pointing up follows the value. Five-frame strips
// (RGBA8): coverage in red, base colour with emission, depth as grey, material. Three-frame
// strips (RGBA16 premultiplied): base colour, depth in green with alpha, material.
#include <cstdint>

#include "tinct/image.h"
#include "vexel/graphics/mipmap.h"
#include "vexel/pbrwidgets/knob.h"

namespace vexel::pbrwidgets {

using graphics::Mipmap;
using graphics::OwnedImage;
using graphics::RGBA16;

class KnobImage {
 public:
  KnobImage() = default;
  KnobImage(const KnobImage&) = delete;
  KnobImage& operator=(const KnobImage&) = delete;
  virtual ~KnobImage() { image.clear(); }
  virtual bool isFiveFrameLayout() const { return layoutKind == 0; }

  int32_t layoutKind = 0;  // 0: five frames, otherwise three
  tinct::TinctImage image;  // frames of side width / 5 or width / 3, left to right
};

class UIImageKnob : public UIKnob {
 public:
  bool drawDiffuse = true;
  bool drawDepth = true;
  bool drawMaterial = true;
  uint8_t frameEmissiveIdle = 0;
  uint8_t frameEmissiveHovered = 0;
  uint8_t frameEmissiveDragged = 0;
  float sampleScale = 1.0f;  // three frames: cache size relative to the element
  int32_t diffuseCubic = 0;  // three frames: non-zero samples that frame bicubically
  int32_t depthCubic = 0;
  int32_t materialCubic = 0;

  // The strip is not owned and must outlive the knob.
  UIImageKnob(gui::UIContext* context, KnobImage* image, Param param);

  void onReflow() override;
  void drawKnobBody(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
                    int32_t areaCount, const IntRect* areas) override;
  // Three frames: resizes the frames when the cache size changed.
  virtual void updateFrameCache();

 private:
  uint8_t emissive() const;
  void drawFiveFrames(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
                      const IntRect& area, float c, float s);
  void drawThreeFrames(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
                       const IntRect& area, float c, float s);

  KnobImage* image_;
  Mipmap<RGBA16> frameCache_;
  int32_t frameCacheWidth_ = -1, frameCacheHeight_ = -1;
  Mipmap<L16> coverageMap_;
  OwnedImage<L16> scratchL16_;
  OwnedImage<RGBA8> scratchRGBA8_;
  Mipmap<L16> depthMap_;
  Mipmap<RGBA8> diffuseMap_;
  Mipmap<RGBA8> materialMap_;
};

}  // namespace vexel::pbrwidgets
