#pragma once
// Reading and patching state blobs in checks: the payload length sits at byte 4.
#include <cstdint>
#include <vector>

#include "vexel/core/bytes.h"

namespace flsim {

inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return vexel::readLE32(b.data() + at); }

inline void putLE32(std::vector<uint8_t>& b, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(value >> (8 * i));
}

inline std::vector<uint8_t> withPayloadLength(std::vector<uint8_t> blob, uint32_t length) {
  putLE32(blob, 4, length);
  return blob;
}

}  // namespace flsim
