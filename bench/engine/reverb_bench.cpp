// The room reverb, block by block and as a whole section, per stereo frame at 48 kHz;
// and the memory a reset of the section takes at each sample rate.
#include <malloc.h>

#include <vector>

#include "engine_bench.h"
#include "halverd/absorption.h"
#include "halverd/band_splitter_bank.h"
#include "halverd/dattorro.h"
#include "halverd/early.h"
#include "halverd/room.h"
#include "vexel/core/fpcontrol.h"

namespace {

using namespace engine_bench;
using namespace halverd;

// The room section's settings for the tank at the defaults (Heaven, room size 100 %).
TankSettings defaultTank() { return RoomReverb::tankSettings(3, absorption::roomAbsorption(3, 1.0f), 1.0f, 1.0f, 0.0f); }

void BM_BandSplitter(benchmark::State& state) {
  vexel::FPControl ftz;
  StereoChunk chunk;
  BandSplitter splitter;
  splitter.reset(kSampleRate);
  splitter.design(13, 0.12f);
  BandValues gains;
  gains.fill(0.9f);
  splitter.setGains(gains);
  splitter.setOutputPole(0.15);
  float out[kChunk];
  for (auto _ : state) {
    for (int i = 0; i < kChunk; i += BandSplitter::kMaxBlock) splitter.process(chunk.left + i, out + i, BandSplitter::kMaxBlock);
    benchmark::DoNotOptimize(out);
  }
  reportPerFrame(state);
}
BENCHMARK(BM_BandSplitter);

// The tank's four decay filters in one bank; the argument is the block (the tank's 8, or
// 1 for a chunk's remainder and 1-frame host calls).
void BM_BandSplitterBank(benchmark::State& state) {
  vexel::FPControl ftz;
  StereoChunk chunk;
  BandSplitterBank bank;
  bank.reset(kSampleRate);
  BandValues gains;
  gains.fill(0.9f);
  for (int t = 0; t < BandSplitterBank::kTrees; ++t) {
    bank.design(t, 13 + uint32_t(t), 0.12f);
    bank.setGains(t, gains);
    bank.setOutputPole(t, 0.15);
  }
  const auto n = int32_t(state.range(0));
  float block[BandSplitterBank::kTrees][kChunk];
  for (auto _ : state) {
    for (int t = 0; t < BandSplitterBank::kTrees; ++t)
      for (int i = 0; i < kChunk; ++i) block[t][i] = (t & 1 ? chunk.right : chunk.left)[i];
    for (int i = 0; i < kChunk; i += n) {
      float* const io[BandSplitterBank::kTrees] = {block[0] + i, block[1] + i, block[2] + i, block[3] + i};
      bank.process(io, n);
    }
    benchmark::DoNotOptimize(block);
  }
  reportPerFrame(state);
}
BENCHMARK(BM_BandSplitterBank)->Arg(BandSplitterBank::kMaxBlock)->Arg(1);

void BM_EarlyDiffuser(benchmark::State& state) {
  vexel::FPControl ftz;
  StereoChunk chunk;
  EarlyDiffuser early;
  early.reset(kSampleRate, kMaxRoomSize, kChunk);
  for (auto _ : state) {
    early.process(chunk.left, chunk.right, kChunk, 1.0f, 1.24f);
    benchmark::DoNotOptimize(chunk.left);
  }
  reportPerFrame(state);
}
BENCHMARK(BM_EarlyDiffuser);

void BM_DattorroInput(benchmark::State& state) {
  vexel::FPControl ftz;
  StereoChunk chunk;
  DattorroInput input;
  input.reset(kSampleRate, kChunk, RoomReverb::kInputMaxSize);
  float out[kChunk];
  for (auto _ : state) {
    input.process(chunk.left, out, kChunk, 0.8518f, 0.7f, 20244.0f);
    benchmark::DoNotOptimize(out);
  }
  reportPerFrame(state);
}
BENCHMARK(BM_DattorroInput);

void BM_DattorroTank(benchmark::State& state) {
  vexel::FPControl ftz;
  StereoChunk chunk;
  DattorroTank tank;
  tank.reset(kSampleRate, kChunk, kMaxRoomSize);
  const TankSettings settings = defaultTank();
  float outL[kChunk], outR[kChunk];
  for (auto _ : state) {
    tank.process(chunk.left, outL, outR, kChunk, settings);
    benchmark::DoNotOptimize(outL);
    benchmark::DoNotOptimize(outR);
  }
  reportPerFrame(state);
}
BENCHMARK(BM_DattorroTank);

struct RoomBuffersStorage {
  alignas(32) float mono[kChunk], tank[kChunk], earlyL[kChunk], earlyR[kChunk], lateL[kChunk], lateR[kChunk];
};

// The whole section at the defaults; the argument is the room.
void BM_RoomReverb(benchmark::State& state) {
  vexel::FPControl ftz;
  StereoChunk chunk;
  RoomReverb room;
  room.reset(double(kSampleRate), kChunk);
  RoomControls controls;
  controls.room = int32_t(state.range(0));
  RoomBuffersStorage b;
  RoomBuffers io{chunk.left, chunk.right, b.mono, b.tank, b.earlyL, b.earlyR, b.lateL, b.lateR};
  for (auto _ : state) {
    benchmark::DoNotOptimize(room.process(io, kChunk, -6.0f, 1.0f, controls));
    benchmark::DoNotOptimize(b.lateL);
  }
  reportPerFrame(state);
  room.release();
}
BENCHMARK(BM_RoomReverb)->DenseRange(0, kRoomCount - 1);

// Heap taken by a reset of the section at the sample rate given in Hz.
void BM_RoomReverbReset(benchmark::State& state) {
  const double rate = double(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    RoomReverb room;
    size_t before = mallinfo2().uordblks;
    room.reset(rate, kChunk);
    bytes = mallinfo2().uordblks - before;
    room.release();
  }
  state.counters["reset_MiB"] = double(bytes) / 1048576.0;
}
BENCHMARK(BM_RoomReverbReset)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMicrosecond);

}  // namespace
