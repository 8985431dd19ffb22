// Drawing the widgets as a frame does: a knob whole and through a small dirty area, the
// slider's buffered redraw, and one wheel step of a knob with its gesture and notices.
#include <benchmark/benchmark.h>

#include "vexel/pbrwidgets/knob.h"
#include "vexel/pbrwidgets/slider.h"
#include "vexel/pbrwidgets/widget_testkit.h"

namespace {

using vexel::createObject;
using vexel::graphics::IntRect;
using vexel::graphics::L8;
using vexel::graphics::OwnedImage;
using vexel::pbrwidgets::UIKnob;
using vexel::pbrwidgets::UISlider;
using vexel::pbrwidgets::testkit::Maps;
using vexel::pbrwidgets::testkit::ParamHost;
using vexel::pbrwidgets::testkit::WidgetGUI;

// A 56 x 56 cylinder knob with a trail and 13 LEDs, the editor's busiest look.
UIKnob* busyKnob(WidgetGUI& gui, ParamHost& params) {
  auto* knob = gui.place(createObject<UIKnob>(&gui.uiContext(), params.addFloat()), {0, 0, 56, 56});
  knob->style = vexel::pbrwidgets::KnobStyle::cylinder;
  knob->ledCount = 13;
  knob->ledRadiusMin = knob->ledRadiusMax = 0.06f;
  knob->trailRadiusMin = 0.7f;
  knob->trailRadiusMax = 1.0f;
  return knob;
}

void BM_KnobDrawWhole(benchmark::State& state) {
  ParamHost params;
  WidgetGUI gui;
  UIKnob* knob = busyKnob(gui, params);
  Maps maps(56);
  const IntRect area{0, 0, 56, 56};
  for (auto _ : state) {
    maps.draw(*knob, area);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_KnobDrawWhole);

// A 16 x 16 dirty area over the knob's edge, as a neighbour's redraw asks for.
void BM_KnobDrawSmallArea(benchmark::State& state) {
  ParamHost params;
  WidgetGUI gui;
  UIKnob* knob = busyKnob(gui, params);
  Maps maps(56);
  const IntRect area{40, 20, 56, 36};
  for (auto _ : state) {
    maps.draw(*knob, area);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_KnobDrawSmallArea);

void BM_SliderBufferedRedraw(benchmark::State& state) {
  ParamHost params;
  WidgetGUI gui;
  auto* slider = gui.place(createObject<UISlider>(&gui.uiContext(), params.addFloat()), {0, 0, 26, 164});
  OwnedImage<vexel::graphics::RGBA8> diffuse, material;
  OwnedImage<vexel::graphics::L16> depth;
  OwnedImage<L8> opacity[3];
  diffuse.setSize(26, 164);
  material.setSize(26, 164);
  depth.setSize(26, 164);
  for (auto& o : opacity) o.setSize(26, 164);
  for (auto _ : state) {
    slider->drawBufferedPBR(diffuse.view(), depth.view(), material.view(), opacity[0].view(), opacity[1].view(),
                            opacity[2].view());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SliderBufferedRedraw);

// Begin, set, automate, notify the knob (a dirty mark), end.
void BM_KnobWheelStep(benchmark::State& state) {
  ParamHost params;
  WidgetGUI gui;
  UIKnob* knob = busyKnob(gui, params);
  int32_t direction = 1;
  int32_t steps = 0;
  for (auto _ : state) {
    knob->onMouseWheel(28, 28, 0, direction, {});
    if (++steps == 10) {
      steps = 0;
      direction = -direction;
      params.log.clear();
      gui.takePBRDirty();
    }
  }
}
BENCHMARK(BM_KnobWheelStep);

}  // namespace
BENCHMARK_MAIN();
