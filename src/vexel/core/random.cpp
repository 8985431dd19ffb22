/*
 * Produces UUIDs from one 32-bit generator state shared by the process. generateRandomUUID
 * advances that state atomically, and uuidFromState then builds the bytes from the claimed start
 * without touching shared data.
 */
#include "vexel/core/random.h"

#include <atomic>

#include "vexel/core/platform.h"

namespace vexel {

namespace {

// 0 until seeded; a seeded state is never 0.
constinit std::atomic<uint32_t> g_state{0};

uint32_t seedFromTimeStampCounter() {
  uint32_t t = uint32_t(platform::readTimeStampCounter());
  t ^= t >> 30;
  uint32_t s = t * 1812433253u + 1u;
  // Zero would stay zero through every xorshift32 step, and in g_state it means unseeded.
  if (s == 0) s = 1;
  return xorshift32(s);
}

}  // namespace

UUID uuidFromState(uint32_t state) {
  UUID u{};
  for (int word = 0; word < 4; ++word) {
    for (int i = 0; i < 4; ++i) u.bytes[word * 4 + i] = uint8_t(state >> (8 * i));
    state = xorshift32(state);
  }
  // Byte 6 keeps its low four bits and byte 8 its low six: 0xAB becomes 0x4B, and 0xFF becomes
  // 0xBF.
  u.bytes[6] = uint8_t((u.bytes[6] & 0x0F) | 0x40);
  u.bytes[8] = uint8_t((u.bytes[8] & 0x3F) | 0x80);
  return u;
}

UUID generateRandomUUID() {
  // Each call claims four steps of the sequence with one compare-and-swap.
  uint32_t seen = g_state.load(std::memory_order_relaxed);
  for (;;) {
    uint32_t start = seen ? seen : seedFromTimeStampCounter();
    uint32_t next = xorshift32(xorshift32(xorshift32(xorshift32(start))));
    // A failed exchange reloads seen, so the retry continues from the state another thread stored,
    // even when several threads try to seed at once.
    if (g_state.compare_exchange_weak(seen, next, std::memory_order_relaxed)) return uuidFromState(start);
  }
}

void uuidToString(const UUID& uuid, char out[36]) {
  static constexpr char kHex[] = "0123456789abcdef";
  char* p = out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) *p++ = '-';
    *p++ = kHex[uuid.bytes[i] >> 4];
    *p++ = kHex[uuid.bytes[i] & 15];
  }
}

}  // namespace vexel
