// Delay line and Bessel smoother, per stereo frame (two lines, two smoothers).
#include "engine_bench.h"
#include "tolvar/dsp/besselsmoother.h"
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
    target = target > 0.5f ? 0.1f : 0.9f;
    left.processConstant(target, rampL, kChunk);
    right.processConstant(1.0f - target, rampR, kChunk);
    benchmark::DoNotOptimize(rampL);
    benchmark::DoNotOptimize(rampR);
  }
  reportPerFrame(state);
}
BENCHMARK(BM_BesselSmootherProcessConstant);

}  // namespace
