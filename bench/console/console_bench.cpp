// The console renderer with the editor's look (CRT signal, vignette, bloom): a full frame
// at the design size and at the largest editor size, and a frame in which one cell changed.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "halverd/textmode.h"
#include "halverd/textmode_editor_look.h"

extern const unsigned char kMenuHeaderArt[];
extern const size_t kMenuHeaderArtSize;

namespace halverd {
namespace {

void cprint(TextConsole& c, int32_t column, int32_t row, const std::string& s) {
  c.top().column = column;
  c.top().row = row;
  c.cprint(s.data(), s.size());
}

// A main-menu frame: the header art, a glowing title, three items and a help line.
void drawMenu(TextConsole& c, char marker) {
  std::fill_n(c.cells(), size_t(c.columns()) * size_t(c.rows()), kBlankCell);
  c.top() = {0, 8, 0, 0, 0};
  c.markCellsChanged();
  c.printXP(kMenuHeaderArt, kMenuHeaderArtSize, -1);
  cprint(c, 2, 2, "<shiny><lblue>HALVERD</lblue></shiny>");
  cprint(c, 2, 3, "<blue>v1.0.0</blue>");
  cprint(c, 7, 8, "<yellow>\xE2\x86\x92 Presets</yellow>");
  cprint(c, 7, 10, "<orange>  Reset UI Size</orange>");
  cprint(c, 7, 12, "<orange>  Exit</orange>");
  cprint(c, 2, 18, "<blue><lblue>\xE2\x86\x91</lblue>Up <lblue>\xE2\x86\x93</lblue>Down</blue>");
  cprint(c, 29, 12, std::string(1, marker));
}

struct Bench {
  TextConsole console;
  std::vector<RGBA8> pixels;
  Bench(int32_t width, int32_t height) : pixels(size_t(width) * size_t(height)) {
    console.setSize(32, 20);
    applyEditorLook(console);
    console.setOutputImage({width, height, int64_t(width) * 4, pixels.data()});
    drawMenu(console, 'a');
    console.render();
  }
};

// Every stage over the whole output: a glow option change clears the bloom, re-blurs the
// glowing cells, re-upscales, recomposites and copies everything.
void fullRender(benchmark::State& state) {
  Bench b(int32_t(state.range(0)), int32_t(state.range(1)));
  TextConsoleOptions options = editorConsoleOptions();
  for (auto _ : state) {
    options.bloomAmount = options.bloomAmount == 1.0f ? 0.999f : 1.0f;
    b.console.setOptions(options);
    drawMenu(b.console, 'a');
    benchmark::DoNotOptimize(b.console.getDirtyArea());
    b.console.render();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(fullRender)->Args({824, 584})->Args({2060, 1460})->Unit(benchmark::kMillisecond);

// The console OS redraws the whole grid every frame; here one cell differs from the last.
void oneCellChange(benchmark::State& state) {
  Bench b(824, 584);
  char marker = 'a';
  for (auto _ : state) {
    marker = marker == 'a' ? 'b' : 'a';
    drawMenu(b.console, marker);
    benchmark::DoNotOptimize(b.console.getDirtyArea());
    b.console.render();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(oneCellChange)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace halverd

BENCHMARK_MAIN();
