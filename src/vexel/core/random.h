#pragma once
// Random version-4 UUIDs, unique within the process (window class names); not for
// anything secret.
#include <cstdint>

namespace vexel {

struct UUID {
  uint8_t bytes[16];
};

// One step of Xorshift32 (shifts 13, 17, 15); a non-zero state stays non-zero.
constexpr uint32_t xorshift32(uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 15;
  return x;
}

// The UUID a generator in `state` produces: four successive states as little-endian
// words, then the version (4) and variant (binary 10) bits.
UUID uuidFromState(uint32_t state);

// Next UUID of the process-wide generator, seeded from the time-stamp counter on first
// use. Safe to call from any thread: concurrent calls get different UUIDs.
UUID generateRandomUUID();

// 36 lower-case hexadecimal characters in groups 8-4-4-4-12; no terminator is written.
void uuidToString(const UUID& uuid, char out[36]);

}  // namespace vexel
