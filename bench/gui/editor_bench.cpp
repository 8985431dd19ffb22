// The plug-in's editor on its real client in the headless window: opening it (every
// built-in picture decoded, three workers) to its first full frame, full frames at 1x and
// 2x, one knob change, an idle frame and a resize from 1x to 2x; the heap it holds once
// open at 1x and at 2.5x as counters.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>

#include "halverd/editor_testkit.h"
#include "vexel/pbrwidgets/knob.h"

namespace {

using halverd::testkit::EditorSession;

// Small blocks in the arenas and the large ones mapped on their own.
size_t heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The whole UI marked and drawn, as after a resize.
void fullFrame(EditorSession& s) {
  s.editor->setDirtyWhole(vexel::gui::UpdateKind::pbr);
  s.frame();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The client exists already, as when the host first shows the editor.
void BM_OpenToFirstFullFrame(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto* s = new EditorSession();
    state.SetIterationTime(secondsSince(start));
    delete s;
  }
}
BENCHMARK(BM_OpenToFirstFullFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_FullFrame(benchmark::State& state) {
  EditorSession s;
  const float scale = float(state.range(0)) / 100.0f;
  s.resize(int32_t(824 * scale), int32_t(584 * scale));
  s.frame();
  for (auto _ : state) fullFrame(s);
}
BENCHMARK(BM_FullFrame)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// A host change of Stereo Width: the knob and its margin relit, the window copied.
void BM_KnobChangeRedrawn(benchmark::State& state) {
  EditorSession s;
  s.frame();
  double v = 0.0;
  for (auto _ : state) {
    v = v > 0.9 ? 0.0 : v + 0.05;
    s.setFromHost(halverd::kStereoWidth, v);
    s.frame();
  }
}
BENCHMARK(BM_KnobChangeRedrawn)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_IdleFrame(benchmark::State& state) {
  EditorSession s;
  for (int32_t i = 0; i < 100; ++i) s.frame();  // animations come to rest
  for (auto _ : state) s.frame();
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ResizeFrom1xTo2x(benchmark::State& state) {
  EditorSession s;
  for (auto _ : state) {
    s.resize(824, 584);
    s.frame();
    const auto start = std::chrono::steady_clock::now();
    s.resize(1648, 1168);
    s.frame();
    state.SetIterationTime(secondsSince(start));
  }
}
BENCHMARK(BM_ResizeFrom1xTo2x)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_HeapOnceOpen(benchmark::State& state) {
  const float scale = float(state.range(0)) / 100.0f;
  size_t bytes = 0;
  for (auto _ : state) {
    const size_t before = heapInUse();
    EditorSession s;
    s.resize(int32_t(824 * scale), int32_t(584 * scale));
    s.frame();
    bytes = heapInUse() - before;
  }
  state.counters["MiB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_HeapOnceOpen)->Arg(100)->Arg(250)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
