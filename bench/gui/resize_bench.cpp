// The image resizer at the background maps' size, halving 1648 x 1168 to the editor's
// 824 x 584, with stb_image_resize 1 beside it for the kernels both have.
#include <benchmark/benchmark.h>
#include <stb_image_resize.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "vexel/graphics/resize.h"

namespace {

using namespace vexel::graphics;

// Exactly 2:1 on both axes, so the sampling phase is the same for every output pixel.
constexpr int32_t kInWidth = 1648, kInHeight = 1168, kOutWidth = 824, kOutHeight = 584;

// Smooth shading, mild noise and hard panel edges, like the baked maps.
template <typename S>
std::vector<S> bakedMap(int32_t channels, uint32_t maximum) {
  // The fixed seed gives the same noise on every call, so both resizers work on equal input for
  // the same channel count and maximum.
  std::mt19937 rng(7);
  std::vector<S> px(size_t(kInWidth) * kInHeight * size_t(channels));
  for (int32_t y = 0; y < kInHeight; ++y)
    for (int32_t x = 0; x < kInWidth; ++x) {
      // Cells of 200 x 150 whose column and row indices add up to a multiple of 3 form diagonal
      // bands: x = 400, y = 150 gives 2 + 1 = 3, a panel.
      const bool panel = ((x / 200) + (y / 150)) % 3 == 0;
      for (int32_t c = 0; c < channels; ++c) {
        const double shade = 0.5 + 0.35 * std::sin(x * 0.004 + c) * std::cos(y * 0.006 - c) + (panel ? 0.1 : 0.0);
        // shade stays within 0.15 to 0.95 and the noise within -2 to 2, so 8-bit samples run from
        // about 36 to 244 and the clamp below only guards the conversion to S.
        const double v = shade * maximum + double(rng() % 5) - 2.0;
        px[(size_t(y) * kInWidth + size_t(x)) * size_t(channels) + size_t(c)] =
            S(v < 0 ? 0 : v > maximum ? maximum : v);
      }
    }
  return px;
}

// Every layout but oneChannel counts as four channels and every type but uint16 as one byte, which
// covers uint8Srgb. A new layout or type of another size must be added here, as the buffers and
// strides derive from these two numbers.
void resizeOurs(benchmark::State& state, int32_t layout, int32_t type, int32_t filter) {
  const int32_t channels = layout == ResizeLayout::oneChannel ? 1 : 4;
  const int32_t bytes = type == ResizeDataType::uint16 ? 2 : 1;
  std::vector<uint8_t> in, out(size_t(kOutWidth) * kOutHeight * size_t(channels * bytes));
  if (bytes == 2) {
    const std::vector<uint16_t> samples = bakedMap<uint16_t>(channels, 65535);
    // The 16-bit samples are copied as raw bytes, because both depths share one byte buffer and
    // samples ends with this block.
    in.assign(reinterpret_cast<const uint8_t*>(samples.data()),
              reinterpret_cast<const uint8_t*>(samples.data() + samples.size()));
  } else {
    in = bakedMap<uint8_t>(channels, 255);
  }
  for (auto _ : state) {
    // Strides are in bytes: 1648 * 4 = 6592 for RGBA8 input, 1648 * 2 = 3296 for L16.
    void* done = resizeImage(in.data(), kInWidth, kInHeight, kInWidth * channels * bytes, out.data(), kOutWidth,
                             kOutHeight, kOutWidth * channels * bytes, layout, type, ResizeEdge::clamp, filter);
    benchmark::DoNotOptimize(done);
  }
}

// The output is allocated once, outside the loop, but stb allocates its working memory inside each
// call, so that cost is part of the time.
void resizeStb(benchmark::State& state, bool srgbAlpha, stbir_filter filter) {
  const std::vector<uint8_t> in = bakedMap<uint8_t>(4, 255);
  std::vector<uint8_t> out(size_t(kOutWidth) * kOutHeight * 4);
  for (auto _ : state) {
    // With srgbAlpha, channel 3 is the alpha that weights the colours, and flags of 0 mean the
    // input is not premultiplied. Without it, all four channels are filtered alike, as linear
    // values.
    const int done = stbir_resize(in.data(), kInWidth, kInHeight, kInWidth * 4, out.data(), kOutWidth, kOutHeight,
                                  kOutWidth * 4, STBIR_TYPE_UINT8, 4, srgbAlpha ? 3 : STBIR_ALPHA_CHANNEL_NONE, 0,
                                  STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, filter, filter,
                                  srgbAlpha ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr);
    benchmark::DoNotOptimize(done);
  }
}

// The three maps of the background (target: 40, 30 and 50 ms on one thread).
BENCHMARK_CAPTURE(resizeOurs, DiffuseRGBA8Mks2013Blend, ResizeLayout::fourChannel, ResizeDataType::uint8,
                  ResizeFilter::mks2013Blend)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(resizeOurs, DepthL16Mks2021, ResizeLayout::oneChannel, ResizeDataType::uint16, ResizeFilter::mks2021)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(resizeOurs, MaterialSrgbAlphaDefault, ResizeLayout::rgba, ResizeDataType::uint8Srgb,
                  ResizeFilter::defaultChoice)->Unit(benchmark::kMillisecond);

// Side by side with stb_image_resize 1: four independent 8-bit channels, then sRGB RGBA
// with alpha weighting.
BENCHMARK_CAPTURE(resizeOurs, Box, ResizeLayout::fourChannel, ResizeDataType::uint8, ResizeFilter::box)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(resizeStb, Box, false, STBIR_FILTER_BOX)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(resizeOurs, Triangle, ResizeLayout::fourChannel, ResizeDataType::uint8, ResizeFilter::triangle)
    ->Unit(benchmark::kMillisecond);
// When shrinking, stb stretches the kernel over the source: at 2:1 the triangle spans 4 input
// samples per axis, and the two cubics below span 8.
BENCHMARK_CAPTURE(resizeStb, Triangle, false, STBIR_FILTER_TRIANGLE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(resizeOurs, CatmullRom, ResizeLayout::fourChannel, ResizeDataType::uint8, ResizeFilter::catmullRom)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(resizeStb, CatmullRom, false, STBIR_FILTER_CATMULLROM)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(resizeOurs, Mitchell, ResizeLayout::fourChannel, ResizeDataType::uint8, ResizeFilter::mitchell)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(resizeStb, Mitchell, false, STBIR_FILTER_MITCHELL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(resizeOurs, MitchellSrgbAlpha, ResizeLayout::rgba, ResizeDataType::uint8Srgb, ResizeFilter::mitchell)
    ->Unit(benchmark::kMillisecond);
// true has to go with rgba and uint8Srgb in the pair above; with false, stb would skip the sRGB
// conversion and the alpha weighting, and the two times would measure different work.
BENCHMARK_CAPTURE(resizeStb, MitchellSrgbAlpha, true, STBIR_FILTER_MITCHELL)->Unit(benchmark::kMillisecond);

}  // namespace
