#pragma once
// Hand-written bit streams for the SQZ tests: "0101 1 001" -> bytes, most significant bit
// first; spaces are for reading only.
#include <cstdint>
#include <string>
#include <vector>

namespace tinct::codecs::testing {

inline std::vector<uint8_t> bitsToBytes(const std::string& bits) {
  std::vector<uint8_t> out;
  int n = 0;
  for (char c : bits) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= uint8_t(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

inline size_t bitCount(const std::string& bits) {
  size_t n = 0;
  for (char c : bits) n += c == '0' || c == '1';
  return n;
}

}  // namespace tinct::codecs::testing
