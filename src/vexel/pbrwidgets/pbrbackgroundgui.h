#pragma once
// The editor root with a baked background: base colour with emission, material and depth
// maps decoded once from built-in data, resampled to the editor's size when it changes and
// copied into the three PBR layers under every dirty area; the skybox goes to every
// reflection pass of the compositor.
#include "vexel/graphics/image.h"
#include "vexel/gui/graphics.h"

namespace vexel::pbrwidgets {

using graphics::ImageData;
using graphics::ImageRef;
using graphics::IntRect;
using graphics::L16;
using graphics::OwnedImage;
using graphics::RGBA8;

// The built-in encoded maps; the four maps share one size.
struct BackgroundMaps {
  ImageData baseColor;
  ImageData emissive;  // empty: no emission anywhere
  ImageData material;
  ImageData depth;
  ImageData skybox;
};

class PBRBackgroundGUI : public gui::GUIGraphics {
 public:
  PBRBackgroundGUI(const gui::SizeConstraints& constraints, const BackgroundMaps& maps);
  ~PBRBackgroundGUI() override;

  // A null pool decodes one map after the other on the calling thread.
  void loadBackgroundMaps(ImageData baseColor, ImageData emissive, ImageData material, ImageData depth,
                          ThreadPool* pool);
  void loadSkybox(ImageData jpeg);

  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t areaCount, const IntRect* areas) override;
  // Task 0 the diffuse map, 1 the material map, 2 the depth map; others do nothing.
  void resizeBackgroundMaps(int32_t task, int32_t worker);

  const OwnedImage<RGBA8>* fullDiffuse() const { return fullDiffuse_; }
  const OwnedImage<RGBA8>* fullMaterial() const { return fullMaterial_; }
  const OwnedImage<L16>* fullDepth() const { return fullDepth_; }
  const OwnedImage<RGBA8>& resizedDiffuse() const { return resizedDiffuse_; }
  const OwnedImage<RGBA8>& resizedMaterial() const { return resizedMaterial_; }
  const OwnedImage<L16>& resizedDepth() const { return resizedDepth_; }

 private:
  void releaseFullSizeMaps();
  void loadMap(int32_t task, ImageData baseColor, ImageData emissive, ImageData material, ImageData depth);

  OwnedImage<RGBA8>* fullDiffuse_ = nullptr;
  OwnedImage<RGBA8>* fullMaterial_ = nullptr;
  OwnedImage<L16>* fullDepth_ = nullptr;
  OwnedImage<RGBA8> resizedDiffuse_;
  OwnedImage<RGBA8> resizedMaterial_;
  OwnedImage<L16> resizedDepth_;
};

// Decodes a built-in colour picture (JPEG, QOIX, SQZ) to straight RGBA8, top-down and
// gapless; a picture that does not decode is a fatal trap.
OwnedImage<RGBA8>* loadBuiltInRGBA(ImageData data);

}  // namespace vexel::pbrwidgets
