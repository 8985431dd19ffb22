// JPEG decode speed against libjpeg-turbo and stb_image on the same files, all three to
// RGBA: megapixels per second for 4:4:4 and 4:2:0, baseline and progressive, at the
// skybox's size (1024 x 768) and at 2048 x 2048. Ours goes through loadFromMemory, as the
// editor's skybox does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tinct/codecs/jpeg_reference.h"
#include "tinct/image.h"

// A private copy of stb_image's JPEG path for comparison only: static, so that it stays out
// of the way of the library's own stb translation unit, which holds the PNG path alone.
#define STB_IMAGE_STATIC
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

struct Setting {
  int width, height, h, v;
  bool progressive;
};

const std::vector<uint8_t>& fileFor(int index, const Setting& s) {
  static std::vector<uint8_t> files[16];
  std::vector<uint8_t>& f = files[index];
  if (f.empty()) {
    jpegtest::EncodeOptions o;
    o.quality = 90;
    o.hSampling = s.h;
    o.vSampling = s.v;
    o.progressive = s.progressive;
    f = jpegtest::encode(jpegtest::makeImage(s.width, s.height, 3, 1), o);
  }
  return f;
}

constexpr Setting kSettings[] = {
    {1024, 768, 1, 1, false}, {1024, 768, 1, 1, true}, {1024, 768, 2, 2, false},
    {1024, 768, 2, 2, true},  {2048, 2048, 1, 1, false}, {2048, 2048, 1, 1, true},
    {2048, 2048, 2, 2, false}, {2048, 2048, 2, 2, true},
};

std::string label(const Setting& s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height) + (s.h == 2 ? " 420" : " 444") +
         (s.progressive ? " progressive" : " baseline");
}

void setRate(benchmark::State& state, const Setting& s) {
  state.SetLabel(label(s));
  state.counters["MP/s"] = benchmark::Counter(
      double(s.width) * s.height / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_JpegTinct(benchmark::State& state) {
  const Setting& s = kSettings[state.range(0)];
  const std::vector<uint8_t>& file = fileFor(int(state.range(0)), s);
  for (auto _ : state) {
    tinct::TinctImage image;
    if (!image.loadFromMemory(file.size(), file.data(),
                              tinct::LoadFlags::rgb | tinct::LoadFlags::alpha))
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.data);
    free(image.allocation);
  }
  setRate(state, s);
}

void BM_JpegLibjpegTurbo(benchmark::State& state) {
  const Setting& s = kSettings[state.range(0)];
  const std::vector<uint8_t>& file = fileFor(int(state.range(0)), s);
  std::vector<uint8_t> pixels(size_t(s.width) * s.height * 4);
  for (auto _ : state) {
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), (unsigned long)file.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
      JSAMPROW row = &pixels[size_t(d.output_scanline) * s.width * 4];
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(pixels.data());
  }
  setRate(state, s);
}

void BM_JpegStbImage(benchmark::State& state) {
  const Setting& s = kSettings[state.range(0)];
  const std::vector<uint8_t>& file = fileFor(int(state.range(0)), s);
  for (auto _ : state) {
    int w, h, n;
    stbi_uc* p = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
    if (!p) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(p);
    stbi_image_free(p);
  }
  setRate(state, s);
}

BENCHMARK(BM_JpegTinct)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLibjpegTurbo)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegStbImage)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

}  // namespace
