#pragma once
// Builds the factory FXB bank from the program table and the plug-in's own parameter
// mappings.
#include <cstdint>
#include <vector>

namespace halverd::bank {

std::vector<uint8_t> buildFactoryBank();

// The bank as the C initialiser list that factory_bank.inc holds.
std::vector<char> formatAsInclude(const std::vector<uint8_t>& bank);

}  // namespace halverd::bank
