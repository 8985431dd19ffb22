// Relighting through the PBR compositor: the whole editor at its design size and at twice
// it, on one and on three workers, and one tile on the calling thread.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "vexel/core/fpcontrol.h"
#include "vexel/gui/legacypbr.h"
#include "vexel/gui/pbr_scene.h"  // from the tests

namespace {

using namespace vexel;
using namespace vexel::gui;

struct Relight {
  ThreadPool pool;
  PBRCompositor compositor{pool};
  testing::PBRMaps maps;
  std::vector<graphics::IntRect> tiles;

  Relight(int32_t width, int32_t height, int32_t workers) : pool(workers, 0, 0), maps(width, height) {
    compositor.resizeBuffers(width, height, 64, 64);
    static_cast<PassSkyboxReflections&>(compositor.pass(PBRCompositor::kSkyboxReflections))
        .setSkybox(testing::createSkybox());
    testing::drawScene(maps);
    tiles = maps.tiles(64, 64);
  }
  void run(int32_t count, const graphics::IntRect* first) {
    compositor.compositeTile(maps.finalImage.view(), count, first, maps.diffuse, maps.material, maps.depth,
                             nullptr);
  }
};

// Arguments: width, height, workers.
void BM_RelightWholeEditor(benchmark::State& state) {
  FPControl guard;
  Relight r(int32_t(state.range(0)), int32_t(state.range(1)), int32_t(state.range(2)));
  for (auto _ : state) r.run(int32_t(r.tiles.size()), r.tiles.data());
  state.counters["tiles"] = double(r.tiles.size());
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_RelightWholeEditor)
    ->Args({824, 584, 1})
    ->Args({824, 584, 3})
    ->Args({1648, 1168, 1})
    ->Args({1648, 1168, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One 64 x 64 tile over the dome, lit on the calling thread.
void BM_RelightOneTile(benchmark::State& state) {
  FPControl guard;
  Relight r(824, 584, 1);
  const graphics::IntRect tile{192, 192, 256, 256};
  for (auto _ : state) r.run(1, &tile);
  state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_RelightOneTile)->Unit(benchmark::kMicrosecond);

}  // namespace
