// The dispatch level: what the machine supports, unless the baseline is forced.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "vexel/core/cpu.h"

namespace vexel::cpu {
namespace {

TEST(SimdLevel, IsTheSupportedLevelUnlessTheBaselineIsForced) {
  const char* forced = std::getenv("HALVERD_SIMD");
  const SimdLevel expected =
      forced != nullptr && std::strcmp(forced, "sse2") == 0 ? SimdLevel::Sse2 : supportedSimdLevel();
  EXPECT_EQ(simdLevel(), expected);
  EXPECT_EQ(simdLevel(), expected);  // decided once, then the same
}

}  // namespace
}  // namespace vexel::cpu
