#pragma once
// The reverb's one pseudo-random generator: x * 1103515245 + 12345 modulo 2^32. Every
// user starts from a fixed seed, so the reverb sounds the same after every reset.
#include <cstdint>

namespace halverd {

constexpr uint32_t lcgStep(uint32_t state) { return state * 1103515245u + 12345u; }

// The state's top 16 bits as a signed value in [-1, 1).
constexpr float lcgSigned(uint32_t state) {
  return float(int32_t(state) >> 16) / 32768.0f;
}

// The state's top 16 bits, offset to [-1, 1): 0 maps to -1 (unlike lcgSigned).
constexpr float lcgOffset(uint32_t state) {
  return float(int32_t(state >> 16) - 32768) / 32768.0f;
}

}  // namespace halverd
