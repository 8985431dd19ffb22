#pragma once
// A PBR compositor on one worker with square maps of uniform content: a tile lit in one
// call runs on the caller, and worker 0's buffers keep what the enabled passes computed.
#include <initializer_list>

#include "vexel/gui/legacypbr.h"
#include "pbr_maps.h"

namespace vexel::gui::testing {

struct SingleWorkerRig {
  ThreadPool pool{1, 0, 0};
  PBRCompositor compositor{pool};
  PBRMaps maps;

  SingleWorkerRig(int32_t size, RGBA8 base, RGBA8 material, L16 depth) : maps(size, size) {
    compositor.resizeBuffers(size, size, 64, 64);
    maps.fill(base, material, depth);
  }
  void only(std::initializer_list<int32_t> positions) {
    for (int32_t i = 0; i < compositor.passCount(); ++i) compositor.pass(i).enabled = false;
    for (int32_t p : positions) compositor.pass(p).enabled = true;
  }
  void light(const IntRect& tile) {
    compositor.compositeTile(maps.finalImage.view(), 1, &tile, maps.diffuse, maps.material, maps.depth, nullptr);
  }
  // Derived levels, then the whole image as one tile.
  void run() {
    maps.regenerate();
    light({0, 0, maps.width(), maps.height()});
  }
  graphics::RGBAf acc(int32_t x, int32_t y) const { return compositor.accumulators[0].at(x, y); }
  graphics::RGBf normal(int32_t x, int32_t y) const { return compositor.normalBuffers[0].at(x, y); }
  float curvature(int32_t x, int32_t y) const { return compositor.scalarBuffers[0].at(x, y); }
};

}  // namespace vexel::gui::testing
