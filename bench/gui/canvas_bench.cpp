// The vector canvas: one small circle, and a row of the editor's width holding 100 small
// shapes, each bound, filled and blended as an element draws it.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "vexel/canvas/canvas.h"
#include "vexel/graphics/image.h"

namespace {

using vexel::canvas::Canvas;
using vexel::graphics::OwnedImage;
using vexel::graphics::RGBA8;

void BM_FillCircleRadius10(benchmark::State& state) {
  OwnedImage<RGBA8> target;
  target.setSize(32, 32);
  Canvas canvas;
  canvas.initialize(target.view());
  canvas.setFillColor(0xFF40C0E0u);
  for (auto _ : state) {
    canvas.fillCircle(16.3f, 15.7f, 10);
    benchmark::DoNotOptimize(target.pixels);
  }
}
BENCHMARK(BM_FillCircleRadius10)->Unit(benchmark::kMicrosecond);

// 824 x 16: alternating discs of radius 3 and 5 x 5 rectangles at fractional positions,
// in translucent colours so that every pixel blends.
void BM_RowOf100SmallShapes(benchmark::State& state) {
  OwnedImage<RGBA8> target;
  target.setSize(824, 16);
  Canvas canvas;
  canvas.initialize(target.view());
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      float x = 4.25f + 8.2f * float(i);
      canvas.setFillColor(i % 2 ? 0xC0E08040u : 0xC040A0E0u);
      if (i % 2) {
        canvas.fillCircle(x, 8.5f, 3);
      } else {
        canvas.beginPath();
        canvas.rect(x - 2.5f, 5.75f, 5, 5);
        canvas.fill();
      }
    }
    benchmark::DoNotOptimize(target.pixels);
  }
}
BENCHMARK(BM_RowOf100SmallShapes)->Unit(benchmark::kMicrosecond);

}  // namespace
