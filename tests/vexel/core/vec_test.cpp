/*
 * Pins down how Vec grows, keeps and gives up its storage, and the byte order of the helpers that
 * append 32-bit words to a Vec of bytes. Growth is observed from outside through changes of
 * capacity, so the tests compare exact numbers.
 */
#include "vexel/core/vec.h"

#include <gtest/gtest.h>

#include <vector>

#include "vexel/core/bytes.h"

namespace vexel {
namespace {

// Records the lengths at which a push reallocated and the capacities it gave.
template <typename T>
std::vector<std::pair<size_t, size_t>> growthSteps(size_t pushes) {
  Vec<T> v;
  std::vector<std::pair<size_t, size_t>> steps;
  for (size_t i = 0; i < pushes; ++i) {
    size_t before = v.capacity();
    v.push(T{});
    // The size is read after the push, so {4, 12} means that the fourth element no longer fitted.
    if (v.capacity() != before) steps.emplace_back(v.size(), v.capacity());
  }
  return steps;
}

TEST(Vec, PointerGrowthSequence) {
  // A full block grows to three times the new length. The 120th push fills the last block exactly,
  // so no fifth step appears.
  const std::vector<std::pair<size_t, size_t>> expected = {{1, 3}, {4, 12}, {13, 39}, {40, 120}};
  EXPECT_EQ(growthSteps<void*>(120), expected);
}

TEST(Vec, ByteGrowthSequenceThenFactor1625) {
  auto steps = growthSteps<uint8_t>(40000);
  const std::vector<std::pair<size_t, size_t>> small = {{1, 3},     {4, 12},     {13, 39},    {40, 120},
                                                        {121, 363}, {364, 1092}, {1093, 3279}, {3280, 9840}};
  ASSERT_GE(steps.size(), small.size() + 1);
  EXPECT_EQ(std::vector(steps.begin(), steps.begin() + small.size()), small);
  // The half and the eighth are truncated separately: 9841 + 4920 + 1230 = 15991.
  EXPECT_EQ(steps[small.size()], std::make_pair(size_t(9841), size_t(9841 + 9841 / 2 + 9841 / 8)));
}

TEST(Vec, ResizeGrowsExactlyAndShrinkKeepsStorage) {
  Vec<int> v;
  // Unlike a push, resize leaves no spare room when it grows.
  v.resize(10);
  EXPECT_EQ(v.capacity(), 10u);
  int* storage = v.data();
  v.resize(2);
  EXPECT_EQ(v.size(), 2u);
  EXPECT_EQ(v.capacity(), 10u);
  EXPECT_EQ(v.data(), storage);
  v.release();
  EXPECT_EQ(v.data(), nullptr);
  EXPECT_EQ(v.capacity(), 0u);
}

TEST(Vec, AlignedStorageAndPushOfOwnElement) {
  // The argument is the alignment in bytes, which has to survive each reallocation.
  Vec<float> v(32);
  for (int i = 0; i < 1000; ++i) {
    v.push(float(i));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(v.data()) % 32, 0u);
  }
  Vec<int> w;
  w.push(7);
  for (int i = 0; i < 100; ++i) w.push(w[0]);  // the pushed reference lives in the old block
  for (int x : w) ASSERT_EQ(x, 7);
}

TEST(ByteWriters, Order) {
  Vec<uint8_t> out;
  writeBE(out, 0x0B20BA92u);
  // The plain 1 still takes four bytes, so the next word starts at offset 8.
  writeLE(out, 1);
  writeLE(out, 0xA1B2C3D4u);
  const std::vector<uint8_t> expected = {0x0B, 0x20, 0xBA, 0x92, 1, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1};
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), expected);
  EXPECT_EQ(readBE32(out.data()), 0x0B20BA92u);
  EXPECT_EQ(readLE32(out.data() + 8), 0xA1B2C3D4u);
}

}  // namespace
}  // namespace vexel
