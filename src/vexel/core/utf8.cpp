/*
 * Turns the lead byte into a count of continuation bytes and the smallest value that length may
 * carry, gathers six bits per continuation, then checks the result.
 */
#include "vexel/core/utf8.h"

namespace vexel {

uint32_t decodeUtf8(const uint8_t* text, size_t length, size_t& index) {
  uint8_t lead = text[index++];
  if (lead < 0x80) return lead;

  int more;
  uint32_t value, minimum;
  if ((lead & 0xE0) == 0xC0) {
    more = 1, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3, value = lead & 0x07, minimum = 0x10000;
  } else {
    return kReplacementCharacter;  // continuation byte or F8..FF
  }

  for (; more > 0; --more) {
    if (index >= length || (text[index] & 0xC0) != 0x80) return kReplacementCharacter;
    value = value << 6 | (text[index++] & 0x3F);
  }
  // The minimum catches overlong forms: C0 80 gathers to 0, below 0x80, so it gives U+FFFD with
  // both bytes consumed.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacementCharacter;
  return value;
}

}  // namespace vexel
