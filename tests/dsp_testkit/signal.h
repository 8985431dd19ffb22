#pragma once
// Test signals and captures: impulses and steps pushed through a block process in chunks
// of the engine's size, and plain level and delay meters.
#include <cmath>
#include <cstddef>
#include <vector>

namespace dsp_testkit {

constexpr int kChunk = 128;

// Runs process(float* block, int frames) over x in place, chunk by chunk.
template <typename Process>
void runInChunks(std::vector<float>& x, Process&& process, int chunk = kChunk) {
  for (size_t at = 0; at < x.size(); at += size_t(chunk)) {
    int frames = int(x.size() - at < size_t(chunk) ? x.size() - at : size_t(chunk));
    process(x.data() + at, frames);
  }
}

// The response to a unit impulse at frame 0.
template <typename Process>
std::vector<float> captureImpulse(size_t length, Process&& process, int chunk = kChunk) {
  std::vector<float> x(length, 0.0f);
  x[0] = 1.0f;
  runInChunks(x, process, chunk);
  return x;
}

inline std::vector<float> sine(size_t length, double cyclesPerSample, double amplitude = 1.0) {
  std::vector<float> x(length);
  for (size_t i = 0; i < length; ++i) x[i] = float(amplitude * std::sin(2.0 * 3.14159265358979323846 * cyclesPerSample * double(i)));
  return x;
}

inline double rms(const float* x, size_t n) {
  long double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += (long double)x[i] * x[i];
  return n ? double(std::sqrt(sum / (long double)n)) : 0.0;
}

// The lag (in samples, b later than a) in [0, maxLag] that maximises sum a[i] b[i + lag].
inline int crossCorrelationLag(const std::vector<float>& a, const std::vector<float>& b, int maxLag) {
  int best = 0;
  long double bestValue = -1e300L;
  for (int lag = 0; lag <= maxLag; ++lag) {
    long double sum = 0;
    for (size_t i = 0; i + size_t(lag) < b.size() && i < a.size(); ++i) sum += (long double)a[i] * b[i + size_t(lag)];
    if (sum > bestValue) {
      bestValue = sum;
      best = lag;
    }
  }
  return best;
}

}  // namespace dsp_testkit
