#pragma once
// UTF-8 decoding for text layout.
#include <cstddef>
#include <cstdint>

namespace vexel {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point at text[index] (index < length) and advances index past it.
// Malformed input (stray continuation byte, invalid lead byte, missing continuation,
// overlong form, surrogate, value above U+10FFFF) gives U+FFFD. A byte that is not a
// continuation is never swallowed as one: a truncated sequence ends before it, so that
// it is decoded by the next call.
uint32_t decodeUtf8(const uint8_t* text, size_t length, size_t& index);

}  // namespace vexel
