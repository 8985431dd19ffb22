/*
 * Resizes three images of different layout, sample type and filter on three threads at once, and
 * compares each result with the bytes the same request gave earlier on the test's own thread. Each
 * job owns its input and both outputs, so its thread writes to no buffer of another job.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "vexel/graphics/resize.h"

namespace vexel::graphics {
namespace {

struct Job {
  int32_t channels, layout, type, filter;
  std::vector<uint8_t> input, expected, actual;
  int32_t sampleBytes() const { return type == ResizeDataType::uint16 ? 2 : 1; }
  void* run(std::vector<uint8_t>& out) const {
    // Rows are packed and strides count bytes: one uint16 channel makes 602 bytes a row in and 300
    // out.
    return resizeImage(input.data(), 301, 203, 301 * channels * sampleBytes(), out.data(), 150, 101,
                       150 * channels * sampleBytes(), layout, type, ResizeEdge::clamp, filter);
  }
};

// The three background maps are resized at once on the editor's workers: each call must
// give the bytes it gives alone.
TEST(ResizeConcurrency, ParallelResizesMatchSerialOnes) {
  Job jobs[] = {{4, ResizeLayout::fourChannel, ResizeDataType::uint8, ResizeFilter::mks2013Blend, {}, {}, {}},
                {4, ResizeLayout::rgba, ResizeDataType::uint8Srgb, ResizeFilter::defaultChoice, {}, {}, {}},
                {1, ResizeLayout::oneChannel, ResizeDataType::uint16, ResizeFilter::mks2021, {}, {}, {}}};
  std::mt19937 rng(11);
  for (Job& j : jobs) {
    j.input.resize(size_t(301 * 203 * j.channels * j.sampleBytes()));
    for (uint8_t& b : j.input) b = uint8_t(rng());
    j.expected.resize(size_t(150 * 101 * j.channels * j.sampleBytes()));
    j.actual.resize(j.expected.size());
    ASSERT_NE(j.run(j.expected), nullptr);
  }
  for (int round = 0; round < 4; ++round) {
    std::vector<std::thread> workers;
    for (Job& j : jobs) workers.emplace_back([&j] { (void)j.run(j.actual); });
    // Joining comes before the comparison, which reads the buffers the threads write; destroying a
    // joinable std::thread would end the process.
    for (std::thread& t : workers) t.join();
    for (const Job& j : jobs) ASSERT_EQ(j.actual, j.expected) << "layout " << j.layout;
  }
}

}  // namespace
}  // namespace vexel::graphics
