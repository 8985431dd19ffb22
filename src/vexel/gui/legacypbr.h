#pragma once
// The physically-based compositor of the editor: eight passes that light the diffuse,
// material and depth maps into 8-bit pixels, with the setters for its lights.
#include <cstdint>

#include "vexel/core/vec.h"
#include "vexel/gui/compositor.h"

namespace vexel::gui {

struct Vec3 {
  float x, y, z;
};

// Surface normal N and curvature K of every pixel, from the depth map.
class PassComputeNormal final : public CompositorPass {
 public:
  using CompositorPass::CompositorPass;
  const char* name() const override { return "PassComputeNormal"; }
  void render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const override;
};

// Ambient light, darkened where the surface lies below the average of the coarse depth levels.
class PassAmbientOcclusion final : public CompositorPass {
 public:
  using CompositorPass::CompositorPass;
  const char* name() const override { return "PassAmbientOcclusion"; }
  void render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const override;

  float amount = 0.08125f;
};

// Light from above with soft shadows cast along the two upward diagonals.
class PassObliqueShadowLight final : public CompositorPass {
 public:
  using CompositorPass::CompositorPass;
  const char* name() const override { return "PassObliqueShadowLight"; }
  void render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const override;

  Vec3 color = {0.325f, 0.325f, 0.325f};
};

// Wrapped diffuse light; unclamped, so surfaces facing away from it get darker.
class PassDirectionalLight final : public CompositorPass {
 public:
  using CompositorPass::CompositorPass;
  const char* name() const override { return "PassDirectionalLight"; }
  void render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const override;

  Vec3 direction = {0.0f, 0.9950372f, 0.0995037f};
  Vec3 color = {0.481f, 0.481f, 0.481f};
};

// Blinn-Phong highlight, its exponent from the material's roughness, softened where the depth curves.
class PassSpecularLight final : public CompositorPass {
 public:
  explicit PassSpecularLight(int32_t workers);
  ~PassSpecularLight() override;
  const char* name() const override { return "PassSpecularLight"; }
  // The row arrays follow the image width.
  void resized(int32_t width, int32_t height, int32_t maxTileWidth, int32_t maxTileHeight) override;
  void render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const override;

  Vec3 direction = {0.0f, 0.9950372f, 0.0995037f};
  Vec3 color = {0.26f, 0.26f, 0.26f};
  float exponentTable[256];
  // Per worker: cosine, exponent and normalisation, indexed by absolute x.
  struct RowBuffers {
    Vec<float> cosine, exponent, normalisation;
  };
  RowBuffers* rowBuffers = nullptr;
};

// Environment reflection from a skybox pyramid, blurrier for rough and curved surfaces.
class PassSkyboxReflections final : public CompositorPass {
 public:
  using CompositorPass::CompositorPass;
  ~PassSkyboxReflections() override;
  const char* name() const override { return "PassSkyboxReflections"; }
  void render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const override;
  // Takes ownership of the image and builds its pyramid; replaces any previous skybox.
  virtual void setSkybox(OwnedImage<RGBA8>* image);

  float amount = 0.52f;
  Mipmap<RGBA8>* skybox = nullptr;
};

// The glow of emissive areas, from the coarse levels of the diffuse pyramid.
class PassEmissiveContribution final : public CompositorPass {
 public:
  explicit PassEmissiveContribution(int32_t workers);
  ~PassEmissiveContribution() override;
  const char* name() const override { return "PassEmissiveContribution"; }
  void render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const override;

  // Per worker: the tile's samples of the five glow levels, row by row.
  struct TileSamplers;
  TileSamplers* samplers = nullptr;
};

// Spreads light above the threshold over all channels and writes the final pixels.
class PassClampAndConvertTo8bit final : public CompositorPass {
 public:
  using CompositorPass::CompositorPass;
  const char* name() const override { return "PassClampAndConvertTo8bit"; }
  void render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const override;

  float threshold = 1.0f;
  float spread = 0.3f;
};

class PBRCompositor : public MultipassCompositor {
 public:
  // Pass positions in the list, fixed after construction.
  enum : int32_t {
    kComputeNormal,
    kAmbientOcclusion,
    kObliqueShadowLight,
    kDirectionalLight,
    kSpecularLight,
    kSkyboxReflections,
    kEmissiveContribution,
    kClampAndConvertTo8bit,
  };

  explicit PBRCompositor(ThreadPool& pool);
  ~PBRCompositor() override;

  // Gives every worker buffers of the largest tile size, after the passes saw the size.
  void resizeBuffers(int32_t width, int32_t height, int32_t maxTileWidth, int32_t maxTileHeight) override;
  void compositeTile(const ImageRef<RGBA8>& finalImage, int32_t tileCount, const IntRect* tiles,
                     const Mipmap<RGBA8>& diffuse, const Mipmap<RGBA8>& material, const Mipmap<L16>& depth,
                     void* userData) override;

  // Vectors are stored as given, unit length or not.
  virtual void setLight1Color(Vec3 color);
  virtual void setLight2Direction(Vec3 direction);
  virtual void setLight2Color(Vec3 color);
  virtual void setLight3Direction(Vec3 direction);
  virtual void setLight3Color(Vec3 color);
  virtual void setSkyboxAmount(float amount);
  virtual void setAmbientOcclusionAmount(float amount);
  virtual void setClampThreshold(float threshold);
  virtual void setClampSpread(float spread);

  WorkerBuffers<RGBf> normalBuffers;
  WorkerBuffers<RGBAf> accumulators;
  WorkerBuffers<Lf> scalarBuffers;

 protected:
  // Clears the worker's accumulator over the tile, then runs the passes.
  void runTile(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const override;

 private:
  IntRect sizedArea_;  // the image size given to resizeBuffers
  IntRect lightable_;  // where the current call's maps, image and buffers all reach
  template <typename Pass>
  Pass& passAt(int32_t position) const {
    return static_cast<Pass&>(pass(position));
  }
};

}  // namespace vexel::gui
