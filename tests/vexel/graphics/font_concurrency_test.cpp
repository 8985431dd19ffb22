#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "font_fixtures.h"
#include "vexel/graphics/font.h"

namespace vexel::graphics {
namespace {

std::vector<RGBA8> drawSample(Font& font, int seed) {
  std::vector<RGBA8> pixels(160 * 40, RGBA8{0, 0, 0, 255});
  const ImageRef<RGBA8> view{160, 40, 160 * 4, pixels.data()};
  for (int i = 0; i < 40; ++i) {
    const float x = 4.0f + float((seed * 7 + i) % 8) * 0.125f;
    fillText(view, font, "Stereo width 120 %", 11.0f + float(i % 5), 0.0f, {250, 250, 250, 255}, x, 28.0f,
             HorizontalPlacement::left, VerticalPlacement::baseline, {0, 0, 160, 40});
  }
  return pixels;
}

// Worker threads drawing different elements share one font: its lock serialises layout
// and cache, and each picture comes out as it does alone.
TEST(FontConcurrency, ThreadsSharingAFontDrawWhatOneThreadDraws) {
  std::vector<RGBA8> expected[3], actual[3];
  {
    Font alone(kInterfaceFontSize, kInterfaceFont);
    for (int t = 0; t < 3; ++t) expected[t] = drawSample(alone, t);
  }
  Font shared(kInterfaceFontSize, kInterfaceFont);
  std::vector<std::thread> workers;
  for (int t = 0; t < 3; ++t) workers.emplace_back([&, t] { actual[t] = drawSample(shared, t); });
  for (std::thread& w : workers) w.join();
  for (int t = 0; t < 3; ++t) EXPECT_TRUE(actual[t] == expected[t]) << "thread " << t;
}

}  // namespace
}  // namespace vexel::graphics
