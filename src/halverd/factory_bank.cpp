/*
 * Pastes the generated byte list into the array at compile time.
 */
#include "halverd/factory_bank.h"

namespace halverd {

const uint8_t kFactoryBank[kFactoryBankSize] = {
#include "halverd/factory_bank.inc"
};

}  // namespace halverd
