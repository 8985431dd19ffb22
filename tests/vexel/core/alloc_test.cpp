/*
 * Checks the aligned allocation helpers: alignment and recorded size of new blocks, when a
 * reallocation may keep its block, and that impossible sizes end the process. Blocks are freed
 * with the alignment they were allocated with.
 */
#include "vexel/core/alloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace vexel {
namespace {

bool isAligned(const void* p, size_t a) { return reinterpret_cast<uintptr_t>(p) % a == 0; }

TEST(AlignedRealloc, FreshBlockIsAlignedAndRecordsItsSize) {
  for (size_t a : {16u, 32u, 64u, 4096u}) {
    void* p = alignedRealloc(nullptr, 100, a);
    EXPECT_TRUE(isAligned(p, a)) << a;
    EXPECT_EQ(alignedRecordedSize(p), 100u);
    std::memset(p, 0xAB, 100);
    alignedFree(p, a);
  }
}

// In the table R(n) is n + alignment + 15. The block stays when R(new) <= R(old) < 4 x R(new); the
// last two rows sit on either side of the upper limit.
TEST(AlignedRealloc, ReuseRule) {
  struct Case {
    size_t alignment, oldSize, newSize;
    bool sameBlock;
  };
  const Case cases[] = {
      {32, 100, 60, true},     // R(60) = 107 <= 147 < 428
      {32, 100, 10, true},     // R(10) = 57, 147 < 228
      {32, 100, 100, true},
      {16, 1000, 100, false},  // 1031 is not below 4 x 131 = 524
      {32, 100, 101, false},   // growing always moves
      {16, 493, 100, false},   // R(493) = 524 = 4 x R(100): not below
      {16, 492, 100, true},    // R(492) = 523 < 524
  };
  for (const Case& c : cases) {
    auto* p = static_cast<uint8_t*>(alignedRealloc(nullptr, c.oldSize, c.alignment));
    // Since 7 is odd, 256 neighbouring bytes all differ, so a copy shifted by a few bytes would be
    // noticed.
    for (size_t i = 0; i < c.oldSize; ++i) p[i] = uint8_t(i * 7);
    auto* q = static_cast<uint8_t*>(alignedRealloc(p, c.newSize, c.alignment));
    EXPECT_EQ(q == p, c.sameBlock) << c.oldSize << " -> " << c.newSize;
    EXPECT_TRUE(isAligned(q, c.alignment));
    // A reused block keeps its old recorded size; a new one records the request.
    EXPECT_EQ(alignedRecordedSize(q), c.sameBlock ? c.oldSize : c.newSize);
    // Only bytes present in both sizes are preserved: 100 to 101 compares 100 bytes.
    size_t kept = c.oldSize < c.newSize ? c.oldSize : c.newSize;
    for (size_t i = 0; i < kept; ++i) ASSERT_EQ(q[i], uint8_t(i * 7)) << i;
    alignedFree(q, c.alignment);
  }
}

TEST(AlignedRealloc, AlignmentOneIsPlainRealloc) {
  void* p = alignedRealloc(nullptr, 10, 1);
  std::memset(p, 1, 10);
  p = alignedRealloc(p, 100000, 1);
  EXPECT_EQ(static_cast<uint8_t*>(p)[9], 1);
  alignedFree(p, 1);
  alignedFree(nullptr, 1);
  alignedFree(nullptr, 32);
}

using AllocDeathTest = ::testing::Test;

TEST(AllocDeathTest, OverflowingSizeArithmeticIsFatal) {
  const size_t huge = std::numeric_limits<size_t>::max();
  EXPECT_DEATH(checkedMul(huge / 2, 3), "out of memory");
  EXPECT_DEATH(checkedAdd(huge, 1), "out of memory");
  // The request itself fits in size_t; adding the room for alignment takes it past the maximum.
  EXPECT_DEATH(alignedRealloc(nullptr, huge - 8, 32), "out of memory");
}

TEST(AllocDeathTest, FailedAllocationIsFatal) {
  // No arithmetic overflows here, so this reaches the failure of the allocation itself.
  EXPECT_DEATH(mallocOrDie(std::numeric_limits<size_t>::max() / 2), "out of memory");
}

}  // namespace
}  // namespace vexel
