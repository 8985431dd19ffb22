/*
 * Converts 32-bit words to and from bytes by shifts, so the machine's own byte order and alignment
 * do not matter.
 */
#pragma once
// Appending 32-bit words to byte arrays in a fixed byte order.
#include <cstdint>

#include "vexel/core/vec.h"

namespace vexel {

inline void writeBE(Vec<uint8_t>& out, uint32_t x) {
  out.push(uint8_t(x >> 24));
  out.push(uint8_t(x >> 16));
  out.push(uint8_t(x >> 8));
  out.push(uint8_t(x));
}

inline void writeLE(Vec<uint8_t>& out, uint32_t x) {
  out.push(uint8_t(x));
  out.push(uint8_t(x >> 8));
  out.push(uint8_t(x >> 16));
  out.push(uint8_t(x >> 24));
}

// Each byte is widened before its shift; plain promotion to signed int would push a high top byte
// into the sign bit.
inline uint32_t readLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint32_t readBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace vexel
