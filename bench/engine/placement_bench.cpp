// The placement chain's blocks, per stereo frame at 48 kHz in 128-frame chunks.
#include "engine_bench.h"
#include "halverd/distance.h"
#include "halverd/lfo.h"
#include "halverd/psypan.h"
#include "halverd/tiltfilter.h"
#include "vexel/core/fpcontrol.h"

namespace {

using namespace engine_bench;

void BM_LFO(benchmark::State& state) {
  vexel::FPControl ftz;
  halverd::LFO lfo;
  lfo.reset(kSampleRate);
  const int32_t wave = int32_t(state.range(0));
  for (auto _ : state) {
    // Both offsets are read at the same position, then the LFO moves on once by 128 frames; the
    // figure is these three calls divided by 128.
    benchmark::DoNotOptimize(lfo.valueAt(wave, 0.0f));
    benchmark::DoNotOptimize(lfo.valueAt(wave, 1.5f));
    lfo.advance(kChunk, 0.7f);
  }
  reportPerFrame(state);
}
BENCHMARK(BM_LFO)->Arg(int(halverd::LFOWave::Sine))->Arg(int(halverd::LFOWave::RandomSmooth));

void BM_TiltFilter(benchmark::State& state) {
  vexel::FPControl ftz;
  StereoChunk chunk;
  halverd::TiltFilter tilt;
  tilt.reset(kSampleRate, kChunk);
  int block = 0;
  for (auto _ : state) {
    chunk.refresh();
    // Bit 6 of the block count switches the tilt: -3 for blocks 0 to 63, 6 for blocks 64 to 127, a
    // change every 8192 frames or about 171 ms.
    tilt.process(chunk.left, chunk.right, (block++ & 64) ? 6.0f : -3.0f, kChunk);
    benchmark::DoNotOptimize(chunk.left[0]);
  }
  reportPerFrame(state);
}
BENCHMARK(BM_TiltFilter);

void BM_DistanceFilter(benchmark::State& state) {
  vexel::FPControl ftz;
  StereoChunk chunk;
  halverd::DistanceFilter distance;
  distance.reset(kSampleRate);
  const float far = float(state.range(0));
  for (auto _ : state) {
    chunk.refresh();
    // Source and destination are the same buffers, so the refresh above restores what the last
    // pass overwrote; its 1 KiB copy is part of the time.
    benchmark::DoNotOptimize(distance.process(chunk.left, chunk.right, far, chunk.left, chunk.right, kChunk));
  }
  reportPerFrame(state);
}
BENCHMARK(BM_DistanceFilter)->Arg(-12)->Arg(3);

void BM_PsyPan(benchmark::State& state) {
  vexel::FPControl ftz;
  StereoChunk chunk;
  halverd::PsyPan pan;
  pan.reset(kSampleRate, kChunk);
  // Counts chunks to place the source: 0 gives -1.0, 200 gives 0.0, 399 gives 0.995, and 400 jumps
  // back to -1.0. A full sweep takes 51200 frames, a little over a second.
  int block = 0;
  for (auto _ : state) {
    // A slowly moving source keeps the delays gliding, the costly case.
    float position = float((block++ % 400) - 200) / 200.0f;
    chunk.refresh();
    pan.process(chunk.left, chunk.right, position, 1.0f, 1.0f, 1.0f, 0.9f, kChunk);
    benchmark::DoNotOptimize(chunk.left[0]);
  }
  reportPerFrame(state);
}
BENCHMARK(BM_PsyPan);

}  // namespace
