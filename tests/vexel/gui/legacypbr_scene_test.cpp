#include <gtest/gtest.h>

#include <vector>

#include "vexel/core/fpcontrol.h"
#include "vexel/gui/legacypbr.h"
#include "pbr_scene.h"
#include "pbr_testkit.h"

namespace vexel::gui {
namespace {

using testing::PBRMaps;

constexpr int32_t kWidth = 256, kHeight = 192;

struct LitScene {
  ThreadPool pool;
  PBRCompositor compositor{pool};
  PBRMaps maps{kWidth, kHeight};

  explicit LitScene(int32_t workers) : pool(workers, 0, 0) {
    compositor.resizeBuffers(kWidth, kHeight, 64, 64);
    static_cast<PassSkyboxReflections&>(compositor.pass(PBRCompositor::kSkyboxReflections))
        .setSkybox(testing::createSkybox());
    testing::drawScene(maps);
  }
  // Lights the tiles in one call, or one call per tile (each then runs on the caller).
  std::vector<uint8_t> light(const std::vector<IntRect>& tiles, bool oneCallPerTile) {
    FPControl guard;  // the window procedure's mode, as in the editor
    const ImageRef<RGBA8> out = maps.finalImage.view();
    if (oneCallPerTile) {
      for (const IntRect& t : tiles)
        compositor.compositeTile(out, 1, &t, maps.diffuse, maps.material, maps.depth, nullptr);
    } else {
      compositor.compositeTile(out, int32_t(tiles.size()), tiles.data(), maps.diffuse, maps.material, maps.depth,
                               nullptr);
    }
    return maps.finalBytes();
  }
};

TEST(PBRScene, MatchesTheGoldenPicture) {
  LitScene scene(3);
  scene.light(scene.maps.tiles(64, 64), false);
  testing::expectMatchesGolden(scene.maps.finalImage.view(), "pbr_scene.png");
}

// A pixel's bytes depend neither on the thread that lit it nor on the tile it fell in.
TEST(PBRScene, SameBytesOnOneOrThreeWorkersAndForAnyTiling) {
  LitScene reference(1);
  const std::vector<uint8_t> expected = reference.light(reference.maps.tiles(64, 64), true);
  for (int32_t workers : {1, 3}) {
    LitScene scene(workers);
    EXPECT_EQ(scene.light(scene.maps.tiles(64, 64), false), expected) << workers << " workers, 64 x 64";
    EXPECT_EQ(scene.light(scene.maps.tiles(37, 23), false), expected) << workers << " workers, 37 x 23";
    EXPECT_EQ(scene.light(scene.maps.tiles(64, 64), true), expected) << workers << " workers, single tiles";
  }
}

}  // namespace
}  // namespace vexel::gui
