// The plug-in's editor on its real client in the headless window: opening it (every
// built-in picture decoded, three workers) to its first full frame, full frames at 1x and
// 2x, one knob change, a frame with both displays fed, an idle frame and a resize from 1x
// to 2x; the heap it holds once open at 1x and at 2.5x as counters; the UI thread's CPU in
// real time with audio running, with and without a host thread automating every parameter.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

#include "halverd/display_feeds.h"
#include "halverd/editor_testkit.h"
#include "halverd/lcg.h"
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

// What the audio thread hands the displays, chunk by chunk, recorded once and replayed
// one timer period at a time, so that a frame's cost holds no engine work.
class RecordedFeeds final : public halverd::HalverdDisplayFeeds {
 public:
  static constexpr int32_t kRate = 48000;
  static constexpr int32_t kFramesPerPeriod = kRate * 15 / 1000;

  // A client of its own in its state after creation, on noise, for `periods` timer periods;
  // with movingSource the LFO sweeps the source's pan and distance.
  explicit RecordedFeeds(int32_t periods, bool movingSource = false) {
    auto* client = vexel::client::createClient<TappedClient>();
    if (movingSource) {
      client->setParameterFromHost(halverd::kLfoPan, 1.0f);  // +100 %
      client->setParameterFromHost(halverd::kLfoFar, 0.75f);  // +50 %
    }
    client->ensureGraphics();  // the engine feeds only while an editor exists
    client->resetFromHost(kRate, kFramesPerPeriod, 2, 2);
    client->tap(this);
    std::vector<float> inL(kFramesPerPeriod), inR(kFramesPerPeriod), outL(kFramesPerPeriod), outR(kFramesPerPeriod);
    uint32_t seed = 7;
    for (int32_t p = 0; p < periods; ++p) {
      for (int32_t i = 0; i < kFramesPerPeriod; ++i) {
        inL[size_t(i)] = 0.5f * halverd::lcgSigned(seed = halverd::lcgStep(seed));
        inR[size_t(i)] = 0.3f * inL[size_t(i)] + 0.3f * halverd::lcgSigned(seed = halverd::lcgStep(seed));
      }
      const float* in[2] = {inL.data(), inR.data()};
      float* out[2] = {outL.data(), outR.data()};
      vexel::client::TimeInfo time{120.0, int64_t(p) * kFramesPerPeriod, 1};
      client->processAudioFromHost(2, in, 2, out, kFramesPerPeriod, time, false);
      periodEnds_.push_back(chunks_.size());
    }
    vexel::destroyObject(client);
  }

  // The next recorded period's chunks, to the editor's feeds.
  void replayPeriod(halverd::HalverdDisplayFeeds& to) {
    const size_t begin = next_ == 0 ? 0 : periodEnds_[next_ - 1];
    for (size_t c = begin; c < periodEnds_[next_]; ++c) {
      const Chunk& k = chunks_[c];
      to.sendPanoramaFeedback(k.pan, k.far, k.tilt, k.gain, float(kRate));
      to.sendPhaseSamples(k.left.data(), k.right.data(), int32_t(k.left.size()), float(kRate));
    }
    next_ = (next_ + 1) % periodEnds_.size();
  }

  void sendPanoramaFeedback(float pan, float far, float tilt, float gain, float) override {
    chunks_.push_back({pan, far, tilt, gain, {}, {}});
  }
  void sendPhaseSamples(const float* left, const float* right, int32_t frames, float) override {
    chunks_.back().left.assign(left, left + frames);
    chunks_.back().right.assign(right, right + frames);
  }

 private:
  class TappedClient final : public halverd::HalverdClient {
   public:
    void tap(halverd::HalverdDisplayFeeds* feeds) { setDisplayFeeds(feeds); }
  };
  struct Chunk {
    float pan, far, tilt, gain;
    std::vector<float> left, right;
  };
  std::vector<Chunk> chunks_;
  std::vector<size_t> periodEnds_;
  size_t next_ = 0;
};

// callgrind --dump-before on this marks where the measured frames begin and end, so that
// their instructions on every thread come out in a dump of their own:
//   valgrind --tool=callgrind --dump-before='*measuredFramesBoundary*' bench-editor
//     --benchmark_filter=BM_FedFrame
// then the second dump's total over the 200 iterations is one fed frame.
__attribute__((noinline)) void measuredFramesBoundary() { benchmark::ClobberMemory(); }

// At 824 x 584: a timer period's display feeds, then the frame; nothing else changes. In
// the state after creation the source stands still, so the phase display alone redraws;
// with range(0) = 1 the LFO moves the source, and the stereo field redraws it too.
void BM_FedFrame(benchmark::State& state) {
  EditorSession s;
  RecordedFeeds feeds(16, state.range(0) != 0);
  for (int32_t i = 0; i < 32; ++i) {  // the displays reach their steady look
    feeds.replayPeriod(*s.editor);
    s.frame();
  }
  measuredFramesBoundary();
  for (auto _ : state) {
    feeds.replayPeriod(*s.editor);
    s.frame();
  }
  measuredFramesBoundary();
}
BENCHMARK(BM_FedFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Two seconds of real time at range(0) percent of the design size: the UI thread runs the
// window's 15 ms timer and paints, an audio thread renders 256-frame blocks at 48 kHz in
// real time (feeding the displays), and with range(1) = 1 a host thread moves all 44
// parameters at every block. Counters: the UI thread's and the pool's CPU as a share of
// one core (ui_cpu, pool_cpu), and the timer periods whose frame overran the next tick.
void BM_EditorUnderAutomation(benchmark::State& state) {
  EditorSession s;
  const float scale = float(state.range(0)) / 100.0f;
  s.resize(int32_t(824 * scale), int32_t(584 * scale));
  s.frame();
  const bool automate = state.range(1) != 0;
  constexpr int32_t kRate = 48000, kBlock = 256;
  const auto blockPeriod = std::chrono::nanoseconds(int64_t(1e9 * kBlock / kRate));
  s.client->resetFromHost(kRate, kBlock, 2, 2);
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::atomic<double> audioCpu{0.0}, hostCpu{0.0};
    const auto start = std::chrono::steady_clock::now();
    std::thread audio([&] {
      const double cpu0 = threadCpuSeconds();
      std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
      uint32_t seed = 3;
      auto next = start;
      for (int64_t block = 0; !stop; ++block) {
        for (int32_t i = 0; i < kBlock; ++i) {
          inL[size_t(i)] = 0.5f * halverd::lcgSigned(seed = halverd::lcgStep(seed));
          inR[size_t(i)] = 0.5f * halverd::lcgSigned(seed = halverd::lcgStep(seed));
        }
        const float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        vexel::client::TimeInfo time{120.0, block * kBlock, 1};
        s.client->processAudioFromHost(2, in, 2, out, kBlock, time, false);
        next += blockPeriod;
        std::this_thread::sleep_until(next);
      }
      audioCpu = threadCpuSeconds() - cpu0;
    });
    std::thread host([&] {
      const double cpu0 = threadCpuSeconds();
      auto next = start;
      for (int64_t block = 0; automate && !stop; ++block) {
        for (int32_t p = 0; p < halverd::kParamCount; ++p)
          s.client->setParameterFromHost(p, float(0.5 + 0.45 * std::sin(0.01 * double(block) + double(p))));
        next += blockPeriod;
        std::this_thread::sleep_until(next);
      }
      hostCpu = threadCpuSeconds() - cpu0;
    });
    const double processCpu0 = processCpuSeconds(), uiCpu0 = threadCpuSeconds();
    int64_t overruns = 0, periods = 0;
    auto next = start;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
      s.frame();
      next += std::chrono::milliseconds(15);
      ++periods;
      if (std::chrono::steady_clock::now() > next) ++overruns;
      std::this_thread::sleep_until(next);
    }
    const double uiCpu = threadCpuSeconds() - uiCpu0;
    stop = true;
    audio.join();
    host.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double processCpu = processCpuSeconds() - processCpu0;
    state.SetIterationTime(wall);
    state.counters["ui_cpu"] = uiCpu / wall;
    state.counters["pool_cpu"] = (processCpu - uiCpu - audioCpu - hostCpu) / wall;
    state.counters["audio_cpu"] = audioCpu / wall;
    state.counters["overrun_periods"] = double(overruns) / double(periods);
  }
}
BENCHMARK(BM_EditorUnderAutomation)
    ->ArgsProduct({{100, 250}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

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
