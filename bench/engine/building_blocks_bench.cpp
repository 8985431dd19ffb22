// Delay line, Bessel smoother, gliding biquad and snapping smoother, per stereo frame
// (one of each per channel).
#include "engine_bench.h"
#include "tolvar/dsp/besselsmoother.h"
#include "tolvar/dsp/interpbiquad.h"
#include "tolvar/dsp/snappingsmoother.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/dsp/delayline.h"

namespace {

using namespace engine_bench;

void BM_DelayLineFeedAndBlockRead(benchmark::State& state) {
  vexel::FPControl ftz;
  StereoChunk chunk;
  vexel::dsp::DelayLine left, right;
  left.initialize(48129);
  right.initialize(48129);
  float outL[kChunk], outR[kChunk];
  for (auto _ : state) {
    left.feedBuffer(chunk.left, kChunk);
    right.feedBuffer(chunk.right, kChunk);
    // block() yields a pointer to kChunk consecutive floats; copying all 512 bytes out makes the
    // cost of reading them part of the figure.
    __builtin_memcpy(outL, left.block(2400, kChunk), sizeof outL);
    __builtin_memcpy(outR, right.block(2400, kChunk), sizeof outR);
    benchmark::DoNotOptimize(outL);
    benchmark::DoNotOptimize(outR);
  }
  reportPerFrame(state);
}
BENCHMARK(BM_DelayLineFeedAndBlockRead);

void BM_DelayLineFeedSample(benchmark::State& state) {
  vexel::FPControl ftz;
  StereoChunk chunk;
  vexel::dsp::DelayLine left, right;
  left.initialize(48129);
  right.initialize(48129);
  for (auto _ : state) {
    for (int i = 0; i < kChunk; ++i) {
      left.feedSample(chunk.left[i]);
      right.feedSample(chunk.right[i]);
    }
    // One read per line after the 128 writes makes the stored samples count as used; its own cost
    // is spread over the whole chunk.
    benchmark::DoNotOptimize(left.read(1000));
    benchmark::DoNotOptimize(right.read(1000));
  }
  reportPerFrame(state);
}
BENCHMARK(BM_DelayLineFeedSample);

void BM_BesselSmootherProcessConstant(benchmark::State& state) {
  vexel::FPControl ftz;
  tolvar::dsp::BesselSmoother left, right;
  left.initialize(tolvar::dsp::besselSmootherDesign(30.0f), kSampleRate, 0.0f);
  right.initialize(tolvar::dsp::besselSmootherDesign(30.0f), kSampleRate, 0.0f);
  float rampL[kChunk], rampR[kChunk];
  float target = 0.0f;
  for (auto _ : state) {
    // Targets alternate 0.9, 0.1, 0.9 on the left and 0.1, 0.9, 0.1 on the right, so both
    // smoothers get a new target at the start of each chunk instead of resting at a constant.
    target = target > 0.5f ? 0.1f : 0.9f;
    left.processConstant(target, rampL, kChunk);
    right.processConstant(1.0f - target, rampR, kChunk);
    benchmark::DoNotOptimize(rampL);
    benchmark::DoNotOptimize(rampR);
  }
  reportPerFrame(state);
}
BENCHMARK(BM_BesselSmootherProcessConstant);

void BM_InterpBiquadGliding(benchmark::State& state) {
  vexel::FPControl ftz;
  StereoChunk chunk;
  tolvar::dsp::InterpBiquad left, right;
  left.reset(kSampleRate);
  right.reset(kSampleRate);
  const tolvar::dsp::BiquadSection targets[2] = {{0.2, 0.1, 0.05, -0.9, 0.25}, {0.9, -0.3, 0.1, -0.2, 0.05}};
  int block = 0;
  for (auto _ : state) {
    // Bit 4 of the block count picks the section: blocks 0 to 15 take the first, 16 to 31 the
    // second, then the first again. Each holds for 2048 frames, about 43 ms at 48 kHz.
    const tolvar::dsp::BiquadSection& t = targets[(block++ >> 4) & 1];
    chunk.refresh();
    left.process(chunk.left, chunk.left, kChunk, t);
    right.process(chunk.right, chunk.right, kChunk, t);
    benchmark::DoNotOptimize(chunk.left[0]);
  }
  reportPerFrame(state);
}
BENCHMARK(BM_InterpBiquadGliding);

void BM_SnappingSmoother(benchmark::State& state) {
  tolvar::dsp::SnappingSmoother left, right;
  left.reset(2.0f, 0.017f, kSampleRate);
  right.reset(2.0f, 0.017f, kSampleRate);
  int block = 0;
  float sum = 0.0f;
  for (auto _ : state) {
    // Blocks 0 to 31 aim left at 3 and right at 37, blocks 32 to 63 the reverse, so a jump comes
    // every 4096 frames. The running sum uses each step's result, which keeps the calls from being
    // dropped.
    float target = (block++ & 32) ? 37.0f : 3.0f;
    for (int i = 0; i < kChunk; ++i) sum += left.step(target) + right.step(40.0f - target);
    benchmark::DoNotOptimize(sum);
  }
  reportPerFrame(state);
}
BENCHMARK(BM_SnappingSmoother);

}  // namespace
