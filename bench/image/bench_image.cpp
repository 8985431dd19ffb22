// Decode speed of the image library in megapixels per second: QOI against the reference
// decoder, PNG against stb_image called directly, QOIX at the editor's map size.
#include <benchmark/benchmark.h>
#include <qoi.h>
#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "qoix_encoder.h"
#include "tinct/image.h"
#include "tinct/plugins/png.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kWidth = 1648, kHeight = 1168;

// Smooth shading with mild noise and a few hard edges, like the editor's baked maps.
Bytes scene(int channels, uint32_t seed) {
  // A fixed seed gives the same noise sequence on each run, so the encoded files don't change
  // between measurements.
  std::mt19937 rng(seed);
  Bytes px(size_t(kWidth) * kHeight * size_t(channels));
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      // Cells of 200 x 150 pixels lie in diagonal bands, one in three being a panel: the cell at
      // the origin is one, the next two to its right are not, and the fourth is again.
      const bool panel = ((x / 200) + (y / 150)) % 3 == 0;
      for (int c = 0; c < channels; ++c) {
        const double shade = 128 + 90 * std::sin(x * 0.004 + c) * std::cos(y * 0.006 - c);
        const int noise = int(rng() % 3) - 1;
        // The shade stays within 38 to 218, so only the top can overflow: 218 + 1 + 40 = 259,
        // which the clamp below stores as 255.
        int v = int(shade) + noise + (panel ? 40 : 0);
        // Alpha takes just two values and drops the noise, though its random number is still drawn
        // above.
        if (c == 3) v = panel ? 255 : 200;
        px[(size_t(y) * kWidth + x) * size_t(channels) + size_t(c)] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return px;
}

void reportPixels(benchmark::State& state) {
  // kIsRate divides the total by the elapsed time. One iteration adds 1648 x 1168 / 1e6, about
  // 1.92 megapixels.
  state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
}

void decodeWithTinct(benchmark::State& state, const Bytes& file, uint32_t flags) {
  for (auto _ : state) {
    tinct::TinctImage image;
    if (!image.loadFromMemory(file.size(), file.data(), flags)) state.SkipWithError(image.errorMessage);
    benchmark::DoNotOptimize(image.data);
    // Clearing happens inside the timed loop, as the reference loops free their pixels inside
    // theirs.
    image.clear();
  }
  reportPixels(state);
}

Bytes qoiFile(int channels) {
  const Bytes px = scene(channels, 1);
  qoi_desc d{kWidth, kHeight, uint8_t(channels), 0};
  int length = 0;
  void* data = qoi_encode(px.data(), &d, &length);
  // The encoder's buffer comes from malloc, so the bytes are copied into a vector and the buffer
  // goes back through free.
  Bytes file(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
  std::free(data);
  return file;
}

void BM_QoiTinct(benchmark::State& state) {
  // Static, because the library may call a benchmark function several times while it settles the
  // iteration count; the file is encoded once, outside the timed loop.
  static const Bytes file = qoiFile(4);
  decodeWithTinct(state, file, 0);
}
void BM_QoiReference(benchmark::State& state) {
  static const Bytes file = qoiFile(4);
  for (auto _ : state) {
    qoi_desc d;
    // Zero channels means the count in the file's header, here 4.
    void* px = qoi_decode(file.data(), int(file.size()), &d, 0);
    benchmark::DoNotOptimize(px);
    std::free(px);
  }
  reportPixels(state);
}
BENCHMARK(BM_QoiTinct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QoiReference)->Unit(benchmark::kMillisecond);

Bytes pngFile() {
  const Bytes px = scene(4, 2);
  size_t length = 0;
  uint8_t* file = tinct::plugins::writePNGToMemory(px.data(), int32_t(kWidth * 4), kWidth, kHeight,
                                                    4, false, -1, 6, &length);
  Bytes out(file, file + length);
  std::free(file);
  return out;
}

void BM_PngTinct(benchmark::State& state) {
  static const Bytes file = pngFile();
  decodeWithTinct(state, file, 0);
}
void BM_PngStbDirect(benchmark::State& state) {
  static const Bytes file = pngFile();
  for (auto _ : state) {
    int w, h, n;
    // The final 0 keeps the file's own channel count instead of converting.
    stbi_uc* px = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 0);
    benchmark::DoNotOptimize(px);
    stbi_image_free(px);
  }
  reportPixels(state);
}
BENCHMARK(BM_PngTinct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngStbDirect)->Unit(benchmark::kMillisecond);

Bytes qoixFile(int channels, int depth) {
  tinct::encode::QoixOptions o;
  o.channels = channels, o.bitDepth = depth, o.lz4 = true;
  // Eight-bit samples go to the encoder as bytes; any other depth takes the 16-bit path below.
  if (depth == 8) {
    const Bytes px = scene(channels, 3);
    return tinct::encode::encodeQoix(px.data(), kWidth, kHeight, o);
  }
  const Bytes px = scene(channels, 4);
  std::vector<uint16_t> wide(px.size());
  // Widens 8 bits to 10 and fills the two new low bits from the index, so they aren't constant:
  // 200 at index 5 becomes 801, and the largest result is 255 * 4 + 3 = 1023.
  for (size_t i = 0; i < px.size(); ++i) wide[i] = uint16_t(px[i] * 4 + (i % 4));
  return tinct::encode::encodeQoix(wide.data(), kWidth, kHeight, o);
}

// The editor's three maps with the flags it loads them with.
void BM_QoixEmissiveRgb8(benchmark::State& state) {
  static const Bytes file = qoixFile(3, 8);
  decodeWithTinct(state, file, 0x2150C00);
}
void BM_QoixMaterialRgba8(benchmark::State& state) {
  static const Bytes file = qoixFile(4, 8);
  decodeWithTinct(state, file, 0x21A0C00);
}
void BM_QoixDepthGrey10(benchmark::State& state) {
  static const Bytes file = qoixFile(1, 10);
  decodeWithTinct(state, file, 0x40000);
}
void BM_QoixGrey8(benchmark::State& state) {
  static const Bytes file = qoixFile(1, 8);
  decodeWithTinct(state, file, 0);
}
BENCHMARK(BM_QoixEmissiveRgb8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QoixMaterialRgba8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QoixDepthGrey10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QoixGrey8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
