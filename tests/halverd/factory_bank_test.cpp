// The bank compiled into the plug-in is exactly what the bank tool computes from the
// program table and the parameters' own mappings.
#include <gtest/gtest.h>

#include <vector>

#include "bank_writer.h"
#include "halverd/factory_bank.h"

namespace halverd {
namespace {

TEST(FactoryBank, EmbeddedBankIsTheGeneratedOne) {
  std::vector<uint8_t> generated = bank::buildFactoryBank();
  ASSERT_EQ(generated.size(), kFactoryBankSize);
  for (size_t i = 0; i < kFactoryBankSize; ++i)
    ASSERT_EQ(generated[i], kFactoryBank[i]) << "byte " << i << "; run make-factory-bank src/halverd/factory_bank.inc";
}

}  // namespace
}  // namespace halverd
