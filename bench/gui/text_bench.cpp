// Text drawing: a 40-character line at 12 px with the glyph cache warm and cold, and the
// cache's size once every text has been drawn at all fifteen editor scales.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "vexel/graphics/font.h"

namespace {

using namespace vexel::graphics;

std::vector<unsigned char> interfaceFont() {
  std::vector<unsigned char> bytes;
  if (FILE* f = std::fopen(HALVERD_INTERFACE_FONT, "rb")) {
    unsigned char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

constexpr const char* kLine = "Stereo Width 135 %  Pan -45.0 deg  Far 3";  // 40 characters
static_assert(sizeof("Stereo Width 135 %  Pan -45.0 deg  Far 3") == 41);

struct Target {
  std::vector<RGBA8> pixels = std::vector<RGBA8>(320 * 24, RGBA8{30, 30, 30, 255});
  ImageRef<RGBA8> view() { return {320, 24, 320 * 4, pixels.data()}; }
};

void draw(Font& font, Target& target, float size, float x, float y) {
  fillText(target.view(), font, kLine, size, 0.0f, {230, 230, 230, 255}, x, y, HorizontalPlacement::left,
           VerticalPlacement::baseline, {0, 0, 320, 24});
}

void BM_FillTextWarm(benchmark::State& state) {
  const std::vector<unsigned char> data = interfaceFont();
  Font font(data.size(), data.data());
  Target target;
  draw(font, target, 12.0f, 4.0f, 17.0f);
  for (auto _ : state) draw(font, target, 12.0f, 4.0f, 17.0f);
}
BENCHMARK(BM_FillTextWarm)->Unit(benchmark::kMicrosecond);

void BM_FillTextCold(benchmark::State& state) {
  const std::vector<unsigned char> data = interfaceFont();
  Target target;
  for (auto _ : state) {
    state.PauseTiming();
    auto* font = new Font(data.size(), data.data());
    state.ResumeTiming();
    draw(*font, target, 12.0f, 4.0f, 17.0f);
    state.PauseTiming();
    delete font;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FillTextCold)->Unit(benchmark::kMicrosecond);

// The cache never evicts: its size after the editor's texts at every scale from 0.75 to
// 2.5, at the base sizes the widgets use, each line at eight sub-pixel x positions.
void BM_GlyphCacheAfterAllEditorScales(benchmark::State& state) {
  const std::vector<unsigned char> data = interfaceFont();
  const char* texts[] = {
      " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~",
      "Halverd = -12.5 dB \xC2\xB1 45\xC2\xB0 \xE2\x88\x92 100 %"};
  const float baseSizes[] = {9.0f, 11.0f, 12.0f, 13.0f, 15.0f};
  for (auto _ : state) {
    Font font(data.size(), data.data());
    Target target;
    for (int step = 0; step < 15; ++step) {
      const float scale = 0.75f + 0.125f * float(step);
      for (float base : baseSizes)
        for (const char* text : texts)
          for (int eighth = 0; eighth < 8; ++eighth)
            fillText(target.view(), font, text, base * scale, 0.0f, {230, 230, 230, 255},
                     4.0f + float(eighth) * 0.125f, 17.0f, HorizontalPlacement::left, VerticalPlacement::baseline,
                     {0, 0, 320, 24});
    }
    state.counters["cacheBytes"] = double(font.cacheBytes());
    state.counters["glyphs"] = double(font.cachedGlyphCount());
  }
}
BENCHMARK(BM_GlyphCacheAfterAllEditorScales)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
