/*
 * Checks a compositor that runs eight passes over image tiles, from computing normals to writing
 * 8-bit pixels. The first tests read its state after construction, after the setters and after
 * resizing the per-worker buffers. The later ones light tiles through a single-worker rig and
 * compare the final image bytes before and after. Passes are fetched by index and cast to their
 * concrete type, so the pass order is part of the behaviour that is pinned here.
 */
#include "vexel/gui/compositor.h"

#include <gtest/gtest.h>

#include <vector>

#include "vexel/gui/legacypbr.h"
#include "pbr_rig.h"

namespace vexel::gui {
namespace {

TEST(PBRCompositor, PassesInOrderWithTheirDefaults) {
  ThreadPool pool(2, 0, 0);
  PBRCompositor compositor(pool);
  const char* names[] = {"PassComputeNormal",     "PassAmbientOcclusion",  "PassObliqueShadowLight",
                         "PassDirectionalLight",  "PassSpecularLight",     "PassSkyboxReflections",
                         "PassEmissiveContribution", "PassClampAndConvertTo8bit"};
  ASSERT_EQ(compositor.passCount(), 8);
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_STREQ(compositor.pass(i).name(), names[i]);
    EXPECT_EQ(compositor.pass(i).workerCount, 2);
    EXPECT_TRUE(compositor.pass(i).enabled);
  }
  EXPECT_EQ(compositor.normalBuffers.count, 2);
  EXPECT_EQ(compositor.accumulators.count, 2);
  EXPECT_EQ(compositor.scalarBuffers.count, 2);
  // The cast is unchecked, so the index constant must name the slot that really holds this pass;
  // the name comparison above pins the order it depends on.
  auto& directional = static_cast<PassDirectionalLight&>(compositor.pass(PBRCompositor::kDirectionalLight));
  EXPECT_FLOAT_EQ(directional.direction.y * directional.direction.y + directional.direction.z * directional.direction.z,
                  1.0f);
  // With the unit length checked above, a ratio of 10 fixes the sizes of y and z at about 0.995
  // and 0.0995.
  EXPECT_NEAR(directional.direction.y / directional.direction.z, 10.0f, 1e-4f);
  auto& sky = static_cast<PassSkyboxReflections&>(compositor.pass(PBRCompositor::kSkyboxReflections));
  EXPECT_EQ(sky.skybox, nullptr);
  EXPECT_EQ(sky.amount, 0.52f);
}

TEST(PBRCompositor, SettersStoreTheirValuesUnchanged) {
  ThreadPool pool(1, 0, 0);
  PBRCompositor c(pool);
  c.setLight1Color({1, 2, 3});
  c.setLight2Direction({3, 4, 12});  // not of unit length: kept as given
  c.setLight2Color({4, 5, 6});
  c.setLight3Direction({0, -2, 0});
  c.setLight3Color({7, 8, 9});
  c.setSkyboxAmount(0.25f);
  c.setAmbientOcclusionAmount(0.5f);
  c.setClampThreshold(0.75f);
  c.setClampSpread(0.125f);
  auto& oblique = static_cast<PassObliqueShadowLight&>(c.pass(PBRCompositor::kObliqueShadowLight));
  auto& directional = static_cast<PassDirectionalLight&>(c.pass(PBRCompositor::kDirectionalLight));
  auto& specular = static_cast<PassSpecularLight&>(c.pass(PBRCompositor::kSpecularLight));
  auto& clamp = static_cast<PassClampAndConvertTo8bit&>(c.pass(PBRCompositor::kClampAndConvertTo8bit));
  EXPECT_EQ(oblique.color.z, 3.0f);
  EXPECT_EQ(directional.direction.x, 3.0f);
  EXPECT_EQ(directional.direction.z, 12.0f);
  EXPECT_EQ(directional.color.y, 5.0f);
  EXPECT_EQ(specular.direction.y, -2.0f);
  EXPECT_EQ(specular.color.x, 7.0f);
  EXPECT_EQ(static_cast<PassSkyboxReflections&>(c.pass(PBRCompositor::kSkyboxReflections)).amount, 0.25f);
  EXPECT_EQ(static_cast<PassAmbientOcclusion&>(c.pass(PBRCompositor::kAmbientOcclusion)).amount, 0.5f);
  EXPECT_EQ(clamp.threshold, 0.75f);
  EXPECT_EQ(clamp.spread, 0.125f);
}

TEST(PBRCompositor, BuffersTakeTheTileSizeWhateverTheImageSize) {
  ThreadPool pool(3, 0, 0);
  PBRCompositor compositor(pool);
  compositor.resizeBuffers(824, 584, 64, 64);
  for (int32_t w = 0; w < 3; ++w) {
    EXPECT_EQ(compositor.normalBuffers[w].width, 64);
    // Rows carry no padding: 12 bytes per normal, 4 per scalar and 16 per accumulator pixel give
    // pitches of 768, 256 and 1024 bytes for a 64-pixel tile.
    EXPECT_EQ(compositor.normalBuffers[w].pitch, 64 * 12);
    EXPECT_EQ(compositor.scalarBuffers[w].height, 64);
    EXPECT_EQ(compositor.scalarBuffers[w].pitch, 64 * 4);
    EXPECT_EQ(compositor.accumulators[w].pitch, 64 * 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(compositor.accumulators[w].pixels) % 16, 0u);
  }
  auto& specular = static_cast<PassSpecularLight&>(compositor.pass(PBRCompositor::kSpecularLight));
  // The row scratch follows the image width of 824 rather than the tile width, and index 2 is the
  // last of the three workers.
  EXPECT_EQ(specular.rowBuffers[2].exponent.size(), 824u);
  compositor.resizeBuffers(0, 0, 64, 64);
  EXPECT_EQ(specular.rowBuffers[0].cosine.data(), nullptr);
}

struct SmallRig : testing::SingleWorkerRig {
  explicit SmallRig(int32_t size = 16) : SingleWorkerRig(size, {90, 120, 150, 0}, {10, 10, 10, 0}, 20000) {
    maps.regenerate();
  }
  // Fills the image with a known pixel value, so that any differing byte afterwards shows where
  // lighting wrote.
  void clearImage() {
    for (int32_t y = 0; y < maps.height(); ++y)
      for (int32_t x = 0; x < maps.width(); ++x) maps.finalImage.at(x, y) = {1, 2, 3, 4};
  }
};

TEST(PBRCompositor, EmptyTilesAndADisabledLastPassLeaveTheImageAlone) {
  SmallRig rig;
  rig.clearImage();
  const std::vector<uint8_t> untouched = rig.maps.finalBytes();
  // A reference into worker 0's accumulator, which the rig's single worker uses. It must stay
  // valid across the light calls, so nothing here may resize the buffers in between.
  graphics::RGBAf& sentinel = rig.compositor.accumulators[0].at(0, 0);
  sentinel = {9, 9, 9, 9};

  // One tile has no width, one has no height, and the last is inverted on both axes (8 down to 2);
  // all three must return before the accumulator is touched.
  for (const IntRect& tile : {IntRect{5, 5, 5, 10}, IntRect{5, 5, 10, 5}, IntRect{8, 8, 2, 2}}) {
    rig.light(tile);
    EXPECT_EQ(rig.maps.finalBytes(), untouched);
    EXPECT_EQ(sentinel.r, 9.0f) << "an empty tile clears nothing";
  }
  rig.compositor.pass(PBRCompositor::kClampAndConvertTo8bit).enabled = false;
  rig.light({0, 0, 16, 16});
  EXPECT_EQ(rig.maps.finalBytes(), untouched);
  EXPECT_NE(sentinel.r, 9.0f);  // lit, but not written out
}

// Tiles reaching past the image are clipped rather than written out of bounds.
TEST(PBRCompositor, TilesAreClippedToTheImageAndTheMaps) {
  SmallRig rig;
  auto lightOnce = [&](const IntRect& tile) {
    rig.clearImage();
    rig.light(tile);
    return rig.maps.finalBytes();
  };
  const std::vector<uint8_t> inside = lightOnce({8, 8, 16, 16});
  // On the 16 x 16 image, {8, 8, 40, 70} clips to {8, 8, 16, 16}, and below {-30, -30, 4, 4} clips
  // to {0, 0, 4, 4}, so the bytes must match exactly.
  EXPECT_EQ(lightOnce({8, 8, 40, 70}), inside);
  EXPECT_EQ(lightOnce({-30, -30, 4, 4}), lightOnce({0, 0, 4, 4}));
  EXPECT_EQ(inside[0], 1);                 // (0, 0) untouched
  EXPECT_NE(inside[(8 * 16 + 8) * 4], 1);  // (8, 8) lit
}

TEST(PBRCompositorDeath, TilesLargerThanTheBuffersAndDepthWithoutBorderAreFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the rig's pool has a worker thread
  SmallRig rig(32);
  // The buffers now hold 8 x 8 tiles while the image stays 32 x 32, so the 16 x 16 tile lies
  // inside the image but does not fit its buffers.
  rig.compositor.resizeBuffers(32, 32, 8, 8);
  EXPECT_DEATH(rig.light({0, 0, 16, 16}), "");
  // The 8 x 8 tile used next does fit the buffers, which leaves the depth map's size as the cause
  // of the second death.
  rig.maps.depth.level(0).setSize(32, 32);
  EXPECT_DEATH(rig.light({0, 0, 8, 8}), "");
}

}  // namespace
}  // namespace vexel::gui
