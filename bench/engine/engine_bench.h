#pragma once
// Shared set-up of the engine benchmarks: chunks of the engine's size, a stereo test signal,
// and the time per stereo frame as the reported figure.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace engine_bench {

constexpr int kChunk = 128;
constexpr float kSampleRate = 48000.0f;

// A fixed source chunk and a work copy; refresh() before each in-place call keeps every
// iteration on the same signal (no gain building up or decaying across iterations).
struct StereoChunk {
  alignas(32) float left[kChunk];
  alignas(32) float right[kChunk];
  alignas(32) float sourceLeft[kChunk];
  alignas(32) float sourceRight[kChunk];

  void refresh() {
    __builtin_memcpy(left, sourceLeft, sizeof left);
    __builtin_memcpy(right, sourceRight, sizeof right);
  }

  StereoChunk() {
    // Deterministic noise-like content, so that no block ever runs on denormals or silence.
    uint32_t x = 12345;
    for (int i = 0; i < kChunk; ++i) {
      x = x * 1103515245u + 12345u;
      sourceLeft[i] = float(int32_t(x >> 8) - (1 << 23)) * (1.0f / float(1 << 23)) * 0.5f;
      x = x * 1103515245u + 12345u;
      sourceRight[i] = float(int32_t(x >> 8) - (1 << 23)) * (1.0f / float(1 << 23)) * 0.5f;
    }
    refresh();
  }
};

// Reports nanoseconds per stereo frame (the inverse rate of frames processed).
inline void reportPerFrame(benchmark::State& state) {
  state.counters["per_frame"] =
      benchmark::Counter(double(kChunk), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace engine_bench
