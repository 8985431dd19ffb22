/*
 * Times three pieces of UI work at editor scale, with no window and no worker pool: adding to a
 * dirty rectangle list that already holds its cells, routing a mouse move through a tree of panels
 * and controls, and rebuilding the mip levels of a diffuse and a depth map. Each benchmark builds
 * its state before the timed loop, so the loop holds little beyond the operation itself. Inputs
 * repeat exactly from run to run: cells taken in turn, a cyclic pointer path, and pixels from a
 * fixed seed.
 */
#include <benchmark/benchmark.h>

#include <cstdint>

#include "vexel/core/object.h"
#include "vexel/graphics/mipmap.h"
#include "vexel/gui/context.h"
#include "vexel/gui/dirtyrectlist.h"
#include "vexel/gui/element.h"

namespace {

using vexel::Vec;
using vexel::graphics::IntRect;
using vexel::graphics::L16;
using vexel::graphics::Mipmap;
using vexel::graphics::RGBA8;
namespace MipmapFilter = vexel::graphics::MipmapFilter;
using namespace vexel::gui;

// 200 disjoint 12 x 12 cells on a 20 x 10 grid; each add covers one cell exactly, so the
// walk visits every rectangle and the list keeps 200 of them.
void BM_DirtyRectListAddRect200Live(benchmark::State& state) {
  DirtyRectList list;
  IntRect cells[200];
  for (int32_t k = 0; k < 200; ++k) {
    const int32_t x = (k % 20) * 16, y = (k / 20) * 16;
    // A 16 pixel pitch under 12 pixel cells leaves 4 pixels between neighbours, so no two touch: k
    // = 21 gives {16, 16, 28, 28}.
    cells[k] = {x, y, x + 12, y + 12};
    list.addRect(cells[k]);
  }
  int32_t k = 0;
  for (auto _ : state) {
    list.addRect(cells[k]);
    k = k == 199 ? 0 : k + 1;
  }
}
BENCHMARK(BM_DirtyRectListAddRect200Live);

class BenchRoot : public UIElement, public IUIRoot {
 public:
  // The context is created while the base is being constructed; context_ then reads it back, so
  // that the destructor can destroy it.
  BenchRoot() : UIElement(vexel::createObject<UIContext>(this), ElementFlags::pbr), context_(context()) {}
  ~BenchRoot() override { vexel::destroyObject(context_); }
  UIElement* rootElement() override { return this; }
  const SizeConstraints& sizeConstraints() const override { return constraints_; }
  UISize uiSize() const override { return {width(), height()}; }
  UISize windowSize() const override { return uiSize(); }
  bool requestUIResize(int32_t, int32_t) override { return false; }
  void requestScreenCapture() override {}
  // There is no pool to return a reference to, so work that asks for one stops here.
  vexel::ThreadPool& threadPool() override { vexel::fatalTrap("no pool in this benchmark"); }

 private:
  UIContext* context_;
  SizeConstraints constraints_;
};

// The editor's shape: 10 panels of 6 controls each, a few with z-orders of their own.
void BM_MouseMoveThrough70Elements(benchmark::State& state) {
  BenchRoot root;
  root.setPosition({0, 0, 824, 584});
  int32_t count = 1;
  // count is 64 when the tenth panel starts and 69 before its last control, so the limit cuts
  // nothing off.
  for (int32_t p = 0; p < 10 && count < 70; ++p, ++count) {
    auto* panel = vexel::createObject<UIElement>(root.context(), ElementFlags::pbr);
    const int32_t px = (p % 5) * 160, py = (p / 5) * 290;
    panel->setPosition({px, py, px + 150, py + 280});
    root.addChild(panel);
    for (int32_t c = 0; c < 6 && count < 70; ++c, ++count) {
      auto* control = vexel::createObject<UIElement>(root.context(), ElementFlags::pbr);
      // Controls use the same origin as their panel, hence px + 10 and not 10.
      control->setPosition({px + 10, py + 10 + c * 45, px + 140, py + 50 + c * 45});
      control->setZOrder(c % 3);
      panel->addChild(control);
    }
  }
  const MouseState buttons{};
  int32_t x = 0;
  for (auto _ : state) {
    // y advances 7 per step and wraps: x = 83 gives 581, x = 84 gives 4.
    benchmark::DoNotOptimize(root.dispatchMouseMove(x, (x * 7) % 584, 1, 1, buttons, false));
    x = x == 823 ? 0 : x + 1;
  }
}
BENCHMARK(BM_MouseMoveThrough70Elements);

// Both maps at the design size, regenerated whole as a resize makes the editor do.
void BM_MipRebuildDiffuseAndDepth824x584(benchmark::State& state) {
  Mipmap<RGBA8> diffuse;
  Mipmap<L16> depth;
  diffuse.size(5, 824, 584);
  depth.size(4, 824, 584);
  depth.level(0).setSize(824, 584, 1, 2);
  uint32_t seed = 1;
  for (int32_t y = 0; y < 584; ++y) {
    for (int32_t x = 0; x < 824; ++x) {
      seed = seed * 1664525u + 1013904223u;
      diffuse.level(0).at(x, y) = {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8),
                                   uint8_t(seed)};
      depth.level(0).at(x, y) = L16(seed >> 12);
    }
  }
  const IntRect whole{0, 0, 824, 584};
  for (auto _ : state) {
    IntRect area = diffuse.updateNextLevel(MipmapFilter::boxAlphaPremul, whole, 1);
    // Each level's returned area is the input area of the next, so the levels must run in
    // ascending order.
    for (int32_t n = 2; n < diffuse.levelCount(); ++n)
      area = diffuse.updateNextLevel(MipmapFilter::cubic, area, n);
    depth.level(0).replicateBorder(whole);
    depth.rebuildLevels(MipmapFilter::box);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MipRebuildDiffuseAndDepth824x584)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
