/*
 * Runs a compositor with hand-added passes on a three-thread pool and checks how tiles are spread
 * over the workers. Each recording pass counts its calls in a tally instead of drawing, and the
 * counts are read once compositeTile has returned.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "vexel/core/object.h"
#include "vexel/gui/compositor.h"
#include "pbr_maps.h"

namespace vexel::gui {
namespace {

using testing::PBRMaps;

// Counts the tiles it is run for and the workers it is run on.
struct Tally {
  // Indexed by a tile's x0, so the test must keep x0 below 256. The counters are atomic because
  // several workers may run the same pass at once.
  std::atomic<int32_t> perTile[256] = {};
  std::atomic<int32_t> badWorker{0}, calls{0};
};

class RecordingPass final : public CompositorPass {
 public:
  RecordingPass(int32_t workers, Tally& tally) : CompositorPass(workers), tally_(tally) {}
  const char* name() const override { return "RecordingPass"; }
  void render(int32_t worker, const IntRect& tile, const CompositorPassContext&) const override {
    if (worker < 0 || worker >= workerCount) ++tally_.badWorker;
    ++tally_.perTile[tile.x0];
    ++tally_.calls;
  }

 private:
  Tally& tally_;
};

TEST(MultipassCompositor, RunsEveryEnabledPassOncePerTileOnAValidWorker) {
  ThreadPool pool(3, 0, 0);
  SimpleRawCompositor compositor(pool);
  Tally first, second, skipped;
  compositor.addPass(createObject<RecordingPass>(pool.numThreads(), first));
  compositor.addPass(createObject<RecordingPass>(pool.numThreads(), skipped));
  compositor.addPass(createObject<RecordingPass>(pool.numThreads(), second));
  compositor.pass(1).enabled = false;
  PBRMaps maps(8, 8);
  IntRect tiles[200];
  // Most of these tiles lie outside the 8 x 8 maps, which is harmless because the recording pass
  // never touches pixels.
  for (int32_t i = 0; i < 200; ++i) tiles[i] = {i, 0, i + 1, 1};  // x0 names the tile

  // A count of zero must run nothing even though the tile pointer is valid.
  compositor.compositeTile(maps.finalImage.view(), 0, tiles, maps.diffuse, maps.material, maps.depth, nullptr);
  EXPECT_EQ(first.calls.load(), 0);

  compositor.compositeTile(maps.finalImage.view(), 200, tiles, maps.diffuse, maps.material, maps.depth, nullptr);
  // The total of 200 alone could hide one tile run twice and another skipped, so the slots are
  // checked one by one as well.
  for (Tally* t : {&first, &second}) {
    EXPECT_EQ(t->calls.load(), 200);
    EXPECT_EQ(t->badWorker.load(), 0);
    for (int32_t i = 0; i < 200; ++i) ASSERT_EQ(t->perTile[i].load(), 1) << i;
  }
  EXPECT_EQ(skipped.calls.load(), 0);
}

}  // namespace
}  // namespace vexel::gui
