// The editor root on the test editor at 1x (824 x 584): opening with the first full
// frame, a knob-sized partial frame, an idle frame, and a timer tick over 70 elements.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "vexel/core/object.h"
#include "vexel/gui/test_gui.h"

namespace {

using namespace vexel::gui;
using testkit::EventLog;
using testkit::TestGUI;

void BM_OpenAndFirstFullFrame(benchmark::State& state) {
  EventLog log;
  for (auto _ : state) {
    auto* gui = vexel::createObject<TestGUI>(&log);
    gui->openAndRender();
    benchmark::DoNotOptimize(gui->headless().screen().pixels);
    state.PauseTiming();
    vexel::destroyObject(gui);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAndFirstFullFrame)->Unit(benchmark::kMillisecond);

// A 40 x 40 change on a plate, as a knob's redraw gives: relit with its margin.
void BM_KnobSizedPartialFrame(benchmark::State& state) {
  EventLog log;
  TestGUI gui(&log);
  gui.openAndRender();
  for (auto _ : state) {
    gui.plateA->setDirtyRect({80, 60, 120, 100}, UpdateKind::byFlags);
    gui.frame();
  }
}
BENCHMARK(BM_KnobSizedPartialFrame)->Unit(benchmark::kMicrosecond);

// Nothing changed: the tick finds nothing, and a paint would draw nothing.
void BM_IdleFrame(benchmark::State& state) {
  EventLog log;
  TestGUI gui(&log);
  gui.openAndRender();
  for (auto _ : state) {
    gui.frame();
    gui.onDraw(0);
  }
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

void BM_TickWith70Elements(benchmark::State& state) {
  EventLog log;
  TestGUI gui(&log);
  // The test editor has 6 elements; 64 more animated ones make 70.
  for (int32_t i = 0; i < 64; ++i) {
    auto* e = vexel::createObject<UIElement>(&gui.uiContext(), ElementFlags::pbr | ElementFlags::animated);
    e->setPosition({(i % 16) * 50, 400 + (i / 16) * 40, (i % 16) * 50 + 40, 430 + (i / 16) * 40});
    gui.addChild(e);
  }
  gui.openAndRender();
  for (auto _ : state) {
    gui.headless().advanceClock(15);
    gui.headless().tick();
  }
}
BENCHMARK(BM_TickWith70Elements)->Unit(benchmark::kMicrosecond);

}  // namespace
