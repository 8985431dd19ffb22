#include "vexel/core/fpcontrol.h"

#include <gtest/gtest.h>

namespace vexel {
namespace {

constexpr uint32_t kDefaultSSE = 0x1f80;
constexpr uint16_t kDefaultX87 = 0x037f;

// Round toward zero with every exception unmasked and no sticky flags set.
constexpr uint32_t kOddSSE = 0x6000;
// Round toward zero, 24-bit precision, exceptions masked.
constexpr uint16_t kOddX87 = 0x0c7f;

struct Seen {
  uint32_t inside_sse;
  uint16_t inside_x87;
  uint32_t after_sse;
  uint16_t after_x87;
};

// No floating-point arithmetic runs between setting the odd values and putting the
// defaults back: with exceptions unmasked, the first inexact result would trap.
__attribute__((noinline)) Seen roundTrip() {
  Seen s;
  writeSSEControl(kOddSSE);
  clearExceptionsAndWriteX87Control(kOddX87);
  {
    FPControl guard;
    s.inside_sse = readSSEControl();
    s.inside_x87 = readX87Control();
  }
  s.after_sse = readSSEControl();
  s.after_x87 = readX87Control();
  writeSSEControl(kDefaultSSE);
  clearExceptionsAndWriteX87Control(kDefaultX87);
  return s;
}

TEST(FPControl, RestoresCallerStateBitForBit) {
  Seen s = roundTrip();
  EXPECT_EQ(s.inside_sse & 0xffc0, FPControl::kSSEControl & 0xffc0);
  EXPECT_EQ(s.inside_x87, FPControl::kX87Control);
  EXPECT_EQ(s.after_sse, kOddSSE);
  EXPECT_EQ(s.after_x87, kOddX87);
}

TEST(FPControl, NestedGuardsRestoreWhatTheyFound) {
  const uint32_t before = readSSEControl();
  {
    FPControl outer;
    {
      FPControl inner;
    }
    EXPECT_EQ(readSSEControl() & 0xffc0, FPControl::kSSEControl & 0xffc0);
  }
  EXPECT_EQ(readSSEControl() & 0xffc0, before & 0xffc0);
}

TEST(FPControl, DenormalsFlushInside) {
  volatile float denormal = 1e-40f;
  volatile float one = 1.0f;
  volatile float smallest = 1e-38f;
  float inputRead, resultFlushed;
  {
    FPControl guard;
    inputRead = denormal * one;        // denormals-are-zero
    resultFlushed = smallest * 1e-3f;  // flush-to-zero
  }
  EXPECT_EQ(inputRead, 0.0f);
  EXPECT_EQ(resultFlushed, 0.0f);
  EXPECT_NE(denormal * one, 0.0f);  // outside, the caller's defaults keep denormals
}

}  // namespace
}  // namespace vexel
