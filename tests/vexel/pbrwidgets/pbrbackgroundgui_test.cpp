// The baked background: decoded once, resampled at the first drawing and after every size
// change (copied unfiltered at the maps' own size), copied into the layers under the dirty
// areas only, and the skybox handed to the reflection pass.
#include "vexel/pbrwidgets/pbrbackgroundgui.h"

#include <gtest/gtest.h>

#include <cstring>

#include "halverd/editor_assets.h"
#include "halverd/editor_layout.h"
#include "vexel/core/object.h"
#include "vexel/graphics/resize.h"
#include "vexel/gui/legacypbr.h"

namespace vexel::pbrwidgets {
namespace {

// Compares two images by content. Rows go through row(y), so the two may differ in pitch, and
// bytes past the last pixel of a row are never compared.
template <typename P>
bool samePixels(const OwnedImage<P>& a, const OwnedImage<P>& b) {
  // The sizes must agree first, since the loop below reads b with a's dimensions.
  if (a.width != b.width || a.height != b.height) return false;
  for (int32_t y = 0; y < a.height; ++y)
    if (std::memcmp(a.row(y), b.row(y), size_t(a.width) * sizeof(P)) != 0) return false;
  return true;
}

// The three layers an editor of size w x h draws into.
struct Layers {
  // Fills each layer with a known value up front, so a pixel that a drawing leaves alone can be
  // told from one it wrote.
  Layers(int32_t w, int32_t h) {
    diffuse.setSize(w, h);
    material.setSize(w, h);
    depth.setSize(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        diffuse.at(x, y) = material.at(x, y) = kSentinel;
        depth.at(x, y) = kDepthSentinel;
      }
  }
  // An empty list passes a count of 0. The rectangles live until the call returns, so the pointer
  // from begin() is good for the whole drawing. Depth goes before material in the argument order.
  void draw(PBRBackgroundGUI& gui, std::initializer_list<IntRect> areas) {
    gui.drawPBR(diffuse.view(), depth.view(), material.view(), int32_t(areas.size()), areas.begin());
  }
  static constexpr RGBA8 kSentinel{1, 2, 3, 4};
  static constexpr L16 kDepthSentinel = 7;
  OwnedImage<RGBA8> diffuse, material;
  OwnedImage<L16> depth;
};

class Background : public ::testing::Test {
 protected:
  void sizeTo(int32_t w, int32_t h) { gui.setPosition({0, 0, w, h}); }
  // Built afresh for each test, so the resized maps start empty every time and no test sees a size
  // left by another.
  PBRBackgroundGUI gui{halverd::layout::editorSizeConstraints(), halverd::assets::backgroundMaps()};
};

TEST_F(Background, ConstructionDecodesEveryMapAndTheResizedOnesStartEmpty) {
  ASSERT_NE(gui.fullDiffuse(), nullptr);
  EXPECT_EQ(gui.fullDiffuse()->width, 1648);
  EXPECT_EQ(gui.fullDiffuse()->height, 1168);
  EXPECT_EQ(gui.fullMaterial()->width, 1648);
  EXPECT_EQ(gui.fullMaterial()->height, 1168);
  EXPECT_EQ(gui.fullDepth()->width, 1648);
  EXPECT_EQ(gui.fullDepth()->height, 1168);
  // Construction only decodes. The resized maps have no pixels until the first drawPBR, so a test
  // has to draw before it compares them.
  EXPECT_EQ(gui.resizedDiffuse().width, 0);
  EXPECT_EQ(gui.resizedDepth().pixels, nullptr);
}

TEST_F(Background, TheSkyboxReachesTheReflectionPass) {
  auto& compositor = static_cast<gui::MultipassCompositor&>(gui.compositor());
  int32_t passes = 0;
  for (int32_t i = 0; i < compositor.passCount(); ++i) {
    // Passes are picked out by type; the cast gives null for the other kinds, which are skipped.
    auto* pass = dynamic_cast<gui::PassSkyboxReflections*>(&compositor.pass(i));
    if (!pass) continue;
    ++passes;
    ASSERT_NE(pass->skybox, nullptr);
    EXPECT_EQ(pass->skybox->level(0).width, 1024);
    EXPECT_EQ(pass->skybox->level(0).height, 768);
  }
  // Without this count the test would pass even if the loop had found no reflection pass at all.
  EXPECT_EQ(passes, 1);
}

TEST_F(Background, EachReflectionPassGetsItsOwnSkybox) {
  auto& compositor = static_cast<gui::MultipassCompositor&>(gui.compositor());
  auto* second = createObject<gui::PassSkyboxReflections>(1);
  compositor.addPass(second);
  // Loaded again after the second pass was added, so that this pass is there to receive a skybox
  // too.
  gui.loadSkybox(halverd::assets::skybox());
  auto* first = dynamic_cast<gui::PassSkyboxReflections*>(&compositor.pass(gui::PBRCompositor::kSkyboxReflections));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->skybox, nullptr);
  ASSERT_NE(second->skybox, nullptr);
  // Two different pointers are required: handing one image to both passes would fail here.
  EXPECT_NE(first->skybox, second->skybox);
  EXPECT_EQ(second->skybox->level(0).width, 1024);
}

TEST_F(Background, AtTheMapsOwnSizeTheFirstDrawingCopiesThemExactly) {
  sizeTo(1648, 1168);
  Layers layers(1648, 1168);
  layers.draw(gui, {});  // no dirty area: the maps are still built
  EXPECT_TRUE(samePixels(gui.resizedDiffuse(), *gui.fullDiffuse()));
  EXPECT_TRUE(samePixels(gui.resizedMaterial(), *gui.fullMaterial()));
  EXPECT_TRUE(samePixels(gui.resizedDepth(), *gui.fullDepth()));
  // With no areas the resized maps are built, yet the layer keeps its sentinel.
  EXPECT_EQ(layers.diffuse.at(0, 0), Layers::kSentinel);
}

TEST_F(Background, OtherSizesResampleWithEachMapsFilterAndResizingBackResamplesAgain) {
  // The expected maps are computed here straight from the full ones, at half size: 1648 / 2 = 824
  // and 1168 / 2 = 584.
  OwnedImage<RGBA8> diffuse, material;
  OwnedImage<L16> depth;
  diffuse.setSize(824, 584);
  material.setSize(824, 584);
  depth.setSize(824, 584);
  namespace R = graphics;
  const auto& fd = *gui.fullDiffuse();
  const auto& fm = *gui.fullMaterial();
  const auto& fz = *gui.fullDepth();
  ASSERT_TRUE(R::resizeImage(fd.pixels, fd.width, fd.height, fd.pitch, diffuse.pixels, 824, 584, diffuse.pitch,
                             R::ResizeLayout::fourChannel, R::ResizeDataType::uint8, R::ResizeEdge::clamp,
                             R::ResizeFilter::mks2013Blend));
  // Material is resampled as sRGB bytes with the default filter, unlike diffuse above (plain
  // bytes) and depth below (16-bit, one channel). Each map has to keep its own combination for the
  // comparisons to hold.
  ASSERT_TRUE(R::resizeImage(fm.pixels, fm.width, fm.height, fm.pitch, material.pixels, 824, 584, material.pitch,
                             R::ResizeLayout::rgba, R::ResizeDataType::uint8Srgb, R::ResizeEdge::clamp,
                             R::ResizeFilter::defaultChoice));
  ASSERT_TRUE(R::resizeImage(fz.pixels, fz.width, fz.height, fz.pitch, depth.pixels, 824, 584, depth.pitch,
                             R::ResizeLayout::oneChannel, R::ResizeDataType::uint16, R::ResizeEdge::clamp,
                             R::ResizeFilter::mks2021));
  Layers small(824, 584), large(1648, 1168);
  // The second round comes back to 824 x 584 from the full size. It shows that every size change
  // resamples from the decoded maps: enlarging the reduced ones would not give back the exact
  // full-size pixels checked at the end of each round.
  for (int32_t round = 0; round < 2; ++round) {
    sizeTo(824, 584);
    small.draw(gui, {});
    EXPECT_TRUE(samePixels(gui.resizedDiffuse(), diffuse)) << round;
    EXPECT_TRUE(samePixels(gui.resizedMaterial(), material)) << round;
    EXPECT_TRUE(samePixels(gui.resizedDepth(), depth)) << round;
    sizeTo(1648, 1168);
    large.draw(gui, {});
    EXPECT_TRUE(samePixels(gui.resizedDiffuse(), *gui.fullDiffuse())) << round;
  }
}

TEST_F(Background, OnlyTheDirtyAreasAreCopiedIntoTheLayers) {
  sizeTo(824, 584);
  Layers layers(824, 584);
  // One real area, one of zero height and one of zero width.
  layers.draw(gui, {{100, 200, 140, 230}, {0, 50, 824, 50}, {300, 10, 300, 40}});
  int64_t changed = 0;
  for (int32_t y = 0; y < 584; ++y)
    for (int32_t x = 0; x < 824; ++x) {
      // Areas are half-open: column 140 and row 230 already lie outside. The two flat areas
      // therefore cover nothing, and their pixels are expected to hold the sentinel.
      const bool inside = x >= 100 && x < 140 && y >= 200 && y < 230;
      if (inside) {
        ASSERT_EQ(layers.diffuse.at(x, y), gui.resizedDiffuse().at(x, y));
        ASSERT_EQ(layers.material.at(x, y), gui.resizedMaterial().at(x, y));
        ASSERT_EQ(layers.depth.at(x, y), gui.resizedDepth().at(x, y));
        ++changed;
      } else {
        // An assertion that stops at the first mismatch keeps a failure from printing for up to
        // 481,216 pixels.
        ASSERT_EQ(layers.diffuse.at(x, y), Layers::kSentinel) << x << "," << y;
        ASSERT_EQ(layers.material.at(x, y), Layers::kSentinel);
        ASSERT_EQ(layers.depth.at(x, y), Layers::kDepthSentinel);
      }
    }
  // 140 - 100 = 40 columns by 230 - 200 = 30 rows, 1200 pixels in all.
  EXPECT_EQ(changed, 40 * 30);
}

}  // namespace
}  // namespace vexel::pbrwidgets
