// Replays the fuzzer's committed inputs (its seeds and every crash it found) through the
// harness itself, in every build configuration.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(FuzzReplay, CommittedInputsLoadWithoutFault) {
  ASSERT_GT(kFuzzInputCount, 0u);
  for (size_t i = 0; i < kFuzzInputCount; ++i) {
    SCOPED_TRACE(kFuzzInputs[i].name);
    EXPECT_EQ(LLVMFuzzerTestOneInput(kFuzzInputs[i].bytes, kFuzzInputs[i].size), 0);
  }
}

}  // namespace
