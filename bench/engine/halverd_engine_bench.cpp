// The whole engine per stereo frame: the default preset, a worst case, reverb off and a
// closed silence gate, at the host rates and chunk sizes; reset time and memory per rate.
#include <malloc.h>

#include <vector>

#include "engine_bench.h"
#include "halverd/halverd_param.h"
#include "halverd/main.h"
#include "vexel/client/params.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/core/object.h"

namespace {

using halverd::HalverdClient;
using namespace vexel::client;

enum Setting { kDefault, kWorstCase, kReverbOff, kGateClosed };

// Takes a value in the parameter's own units and hands setFromHost the normalized form. A Bool
// goes through as it is, so pass 0 or 1; a kind that is neither Float nor Bool takes the integer
// path, where the cast drops a fraction.
void setPlain(HalverdClient& c, int32_t k, double plain) {
  Parameter* p = c.parameter(size_t(k));
  if (p->kind() == ParameterKind::Float) p->setFromHost(p->asFloat()->toNormalized(plain));
  else if (p->kind() == ParameterKind::Bool) p->setFromHost(plain);
  else p->setFromHost(p->asInteger()->toNormalized(int32_t(plain)));
}

// kDefault and kGateClosed match no branch and leave the parameters alone; the closed gate comes
// from the zero input that BM_Engine fills in.
void configure(HalverdClient& c, Setting setting) {
  if (setting == kWorstCase) {
    setPlain(c, halverd::kRoomSize, 150);
    setPlain(c, halverd::kReverbDecay, 500);
    setPlain(c, halverd::kReverbLateMix, 100);
    setPlain(c, halverd::kLfoTempo, 0);
    setPlain(c, halverd::kLfoFreq, 10);
    setPlain(c, halverd::kLfoFar, 100);
    setPlain(c, halverd::kFar, -12);
  } else if (setting == kReverbOff) {
    setPlain(c, halverd::kReverbEnable, 0);
  }
}

// Arguments: setting, sample rate, chunk frames.
void BM_Engine(benchmark::State& state) {
  vexel::FPControl ftz;
  const auto setting = Setting(state.range(0));
  const double rate = double(state.range(1));
  const int32_t frames = int32_t(state.range(2));
  HalverdClient* c = createClient<HalverdClient>();
  configure(*c, setting);
  c->resetFromHost(rate, frames, 2, 2);
  const size_t n = static_cast<size_t>(frames);
  std::vector<float> inL(n), inR(n), outL(n), outR(n);
  engine_bench::StereoChunk source;
  // The noise repeats after 128 samples, so the modulo keeps the index inside the source for
  // longer chunks. Output goes to separate buffers, so the input needs no refresh between
  // iterations.
  for (int32_t i = 0; i < frames; ++i) {
    inL[size_t(i)] = setting == kGateClosed ? 0.0f : source.sourceLeft[i % engine_bench::kChunk];
    inR[size_t(i)] = setting == kGateClosed ? 0.0f : source.sourceRight[i % engine_bench::kChunk];
  }
  TimeInfo time{120.0, 0, 0};
  const float* ins[2] = {inL.data(), inR.data()};
  float* outs[2] = {outL.data(), outR.data()};
  for (auto _ : state) {
    c->processAudio(2, ins, 2, outs, frames, time);
    benchmark::DoNotOptimize(outL.data());
  }
  // Uses the case's own frame count, since the shared helper assumes 128. An iteration of 6.4
  // microseconds reports 50 ns with 128 frames and 200 ns with 32.
  state.counters["per_frame"] =
      benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  vexel::destroyObject(c);
}

void engineArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"setting", "rate", "frames"});
  for (int setting : {kDefault, kWorstCase, kReverbOff, kGateClosed})
    for (int rate : {44100, 48000, 96000, 192000}) b->Args({setting, rate, 128});
  for (int frames : {1, 8, 32, 64}) {
    b->Args({kDefault, 48000, frames});
    b->Args({kWorstCase, 48000, frames});
  }
}
BENCHMARK(BM_Engine)->Apply(engineArguments);

// Reset of a fresh client, and the heap it holds afterwards.
void BM_EngineReset(benchmark::State& state) {
  vexel::FPControl ftz;
  const double rate = double(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Read before the client exists, so the difference taken after the reset includes what
    // creating the client allocated. Creation and destruction run with the timer paused, and a new
    // client each time means no pass times a second reset.
    size_t before = mallinfo2().uordblks;
    HalverdClient* c = createClient<HalverdClient>();
    state.ResumeTiming();
    c->resetFromHost(rate, 512, 2, 2);
    state.PauseTiming();
    bytes = mallinfo2().uordblks - before;
    vexel::destroyObject(c);
    state.ResumeTiming();
  }
  state.counters["heap_bytes"] = double(bytes);
}
BENCHMARK(BM_EngineReset)->ArgName("rate")->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMicrosecond);

}  // namespace
