// SQZ decode at the editor's base-colour map size and settings (Oklab, 7 levels, tiles,
// chroma delay), on a picture of smooth shading, mild noise and hard panel edges.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "sqz_encoder.h"
#include "tinct/codecs/sqz_scan.h"
#include "tinct/codecs/sqz.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Both are 64-bit, so products such as kWidth * kHeight * 3, here 5,774,592 bytes, are computed in
// 64 bits.
constexpr uint64_t kWidth = 1648, kHeight = 1168;

// The generator's seed is fixed, so each colour mode encodes the same pixels and their timings can
// be compared.
Bytes baseColourStream(uint32_t colourMode) {
  std::mt19937 rng(7);
  Bytes px(kWidth * kHeight * 3);
  for (uint64_t y = 0; y < kHeight; ++y)
    for (uint64_t x = 0; x < kWidth; ++x) {
      // Integer division makes cells of 200 x 150 pixels, and every third diagonal of cells is
      // raised: x = 200, y = 300 gives 1 + 2 = 3, a panel.
      const bool panel = ((x / 200) + (y / 150)) % 3 == 0;
      for (int c = 0; c < 3; ++c) {
        const double shade = 128 + 90 * std::sin(double(x) * 0.004 + c) * std::cos(double(y) * 0.006 - c);
        // Shade peaks at 218, noise adds up to 2 and a panel 40. The clamp matters at that end:
        // 260 would wrap to 4 in a byte.
        int v = int(shade) + int(rng() % 5) - 2 + (panel ? 40 : 0);
        px[(y * kWidth + x) * 3 + uint64_t(c)] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  tinct::encode::SqzEncodeOptions options;
  options.colourMode = colourMode;
  options.scanOrder = tinct::codecs::kSqzScanSerpentineTiles;
  options.levels = 7;
  options.chromaDelay = true;
  vexel::Vec<uint8_t> stream;
  tinct::encode::encodeSQZ(px.data(), kWidth, kHeight, kWidth * 3, options, stream);
  return Bytes(stream.begin(), stream.end());
}

void BM_SqzDecodeBaseColourMap(benchmark::State& state) {
  const Bytes stream = baseColourStream(uint32_t(state.range(0)));
  Bytes out(kWidth * kHeight * 3);
  for (auto _ : state) {
    // Set again on each pass because decodeSQZ takes the size by pointer and may write to it.
    uint64_t size = out.size();
    if (tinct::codecs::decodeSQZ(stream.data(), out.data(), uint32_t(kWidth * 3), stream.size(), &size, nullptr) != 0)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  // kIsRate divides the total megapixels of all iterations by the elapsed time.
  state.counters["MP/s"] = benchmark::Counter(double(kWidth * kHeight) * double(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
  state.counters["stream MB"] = double(stream.size()) / 1e6;
}
BENCHMARK(BM_SqzDecodeBaseColourMap)->Arg(tinct::codecs::kSqzOklab)->Arg(tinct::codecs::kSqzYCoCgR)->Unit(benchmark::kMillisecond);

}  // namespace
