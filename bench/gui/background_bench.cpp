// The editor's background: decoding every built-in picture on one thread (once per editor,
// at construction), and the three map resizes that run in parallel after a size change,
// at scale 1 (resampled) and scale 2 (copied).
#include <benchmark/benchmark.h>

#include "halverd/editor_assets.h"
#include "halverd/editor_layout.h"
#include "tinct/image.h"
#include "vexel/core/object.h"
#include "vexel/pbrwidgets/pbrbackgroundgui.h"

namespace {

using namespace vexel;
using namespace vexel::pbrwidgets;
namespace assets = halverd::assets;

void BM_DecodeEmbeddedAssets(benchmark::State& state) {
  for (auto _ : state) {
    auto* diffuse = graphics::loadImageSeparateAlpha(assets::baseColor(), assets::emissive());
    auto* material = loadBuiltInRGBA(assets::material());
    auto* depth = graphics::loadDepthImage(assets::depth());
    auto* skybox = loadBuiltInRGBA(assets::skybox());
    auto* logo = loadBuiltInRGBA(assets::logo());
    auto* waves = loadBuiltInRGBA(assets::waveMenu());
    benchmark::DoNotOptimize(diffuse->pixels);
    for (auto* image : {diffuse, material, skybox, logo, waves}) destroyObject(image);
    destroyObject(depth);
  }
}
BENCHMARK(BM_DecodeEmbeddedAssets)->Unit(benchmark::kMillisecond);

// Each picture alone, as the editor decodes it.
void BM_DecodeAsset(benchmark::State& state, graphics::ImageData data) {
  for (auto _ : state) {
    tinct::TinctImage image;
    benchmark::DoNotOptimize(image.loadFromMemory(data.length, data.bytes, 0x21A0C00));
    image.clear();
  }
}
BENCHMARK_CAPTURE(BM_DecodeAsset, basecolor, assets::baseColor())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeAsset, emissive, assets::emissive())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeAsset, material, assets::material())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeAsset, depth, assets::depth())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeAsset, skybox, assets::skybox())->Unit(benchmark::kMillisecond);

void BM_BackgroundResize(benchmark::State& state) {
  const int32_t scale = int32_t(state.range(0));
  PBRBackgroundGUI gui(halverd::layout::editorSizeConstraints(), assets::backgroundMaps());
  graphics::OwnedImage<graphics::RGBA8> diffuse, material;
  graphics::OwnedImage<graphics::L16> depth;
  diffuse.setSize(824 * scale, 584 * scale);
  material.setSize(824 * scale, 584 * scale);
  depth.setSize(824 * scale, 584 * scale);
  for (auto _ : state) {
    state.PauseTiming();
    gui.setPosition({0, 0, 8, 8});  // a tiny size in between, so that the next drawing resizes
    gui.drawPBR(diffuse.view(), depth.view(), material.view(), 0, nullptr);
    gui.setPosition({0, 0, 824 * scale, 584 * scale});
    state.ResumeTiming();
    gui.drawPBR(diffuse.view(), depth.view(), material.view(), 0, nullptr);
  }
}
BENCHMARK(BM_BackgroundResize)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
