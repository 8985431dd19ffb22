/*
 * Exercises the in-memory stream through its callback table, with reads, seeks and writes acting
 * on one MemoryStream. The position carries over from call to call, so the expectations in a test
 * hold only in the order written. A borrowed stream refuses writes, while an owning one grows its
 * buffer and is released at the end.
 */
#include "tinct/io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace tinct {
namespace {

TEST(MemoryStream, ReadsWholeElementsOnly) {
  const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  MemoryStream s = MemoryStream::borrow(bytes, sizeof(bytes));
  const TinctIOCallbacks& io = kMemoryStreamCallbacks;
  uint8_t out[40] = {};
  ASSERT_EQ(io.seek(&s, 4, 0), 0);
  EXPECT_EQ(io.read(out, 4, 10, &s), 1u);  // 6 bytes left: one element of 4
  EXPECT_EQ(std::memcmp(out, bytes + 4, 4), 0);
  EXPECT_EQ(io.tell(&s), 8);
  EXPECT_EQ(io.eof(&s), 0);
  // Two of the five bytes asked for remain, which takes the position from 8 to 10 and turns eof
  // on.
  EXPECT_EQ(io.read(out, 1, 5, &s), 2u);
  EXPECT_NE(io.eof(&s), 0);
  EXPECT_EQ(io.read(out, 1, 1, &s), 0u);
  // Element counts whose byte product would overflow read nothing and do not crash.
  ASSERT_EQ(io.seek(&s, 0, 0), 0);
  EXPECT_EQ(io.read(out, UINT64_MAX / 2, 4, &s), 0u);
  EXPECT_EQ(io.read(out, 0, 4, &s), 0u);
}

TEST(MemoryStream, SeekStaysInsideTheData) {
  const uint8_t bytes[10] = {};
  MemoryStream s = MemoryStream::borrow(bytes, sizeof(bytes));
  const TinctIOCallbacks& io = kMemoryStreamCallbacks;
  struct Case {
    int32_t offset, origin, result, position;
  };
  // The rows share one stream, so each relative seek starts where the previous row ended. A
  // refused seek leaves the position alone: from 7, moving 4 on would reach 11 of 10 bytes, so the
  // result is -1 and tell still gives 7.
  const Case cases[] = {
      {10, 0, 0, 10}, {11, 0, -1, 10}, {-1, 0, -1, 10}, {-3, 1, 0, 7},  {4, 1, -1, 7},
      {0, 2, 0, 10},  {-10, 2, 0, 0},  {1, 2, -1, 0},   {3, 7, 0, 3},  // unknown origin: start
  };
  for (const Case& c : cases) {
    EXPECT_EQ(io.seek(&s, c.offset, c.origin), c.result) << c.offset << " " << c.origin;
    EXPECT_EQ(io.tell(&s), c.position);
  }
}

TEST(MemoryStream, WritesOnlyIntoItsOwnBuffer) {
  uint8_t borrowed[4] = {1, 2, 3, 4};
  MemoryStream b = MemoryStream::borrow(borrowed, sizeof(borrowed));
  EXPECT_EQ(kMemoryStreamCallbacks.write("ab", 1, 2, &b), 0u);
  EXPECT_EQ(borrowed[0], 1);

  MemoryStream s;
  s.ownsData = true;
  EXPECT_EQ(kMemoryStreamCallbacks.write("hello", 1, 5, &s), 5u);
  EXPECT_EQ(s.capacity, 5u);
  EXPECT_EQ(kMemoryStreamCallbacks.write("!", 1, 1, &s), 1u);
  EXPECT_EQ(s.capacity, 11u);  // twice the capacity plus one
  EXPECT_EQ(s.size, 6u);
  EXPECT_EQ(std::memcmp(s.data, "hello!", 6), 0);
  s.release();
}

}  // namespace
}  // namespace tinct
