// JPEG input: buffered bytes with end-of-stream fill, bit readers, markers and headers.
#include <cstdlib>
#include <cstring>

#include "tinct/codecs/jpegload_state.h"
#include "vexel/core/bytes.h"

namespace tinct::codecs {

namespace {

// Supplies the decoder with bytes and bits from a caller's read function and parses the segments
// around the image data. start fills the buffer and primes the marker reader, then readHeaders
// works through the tables up to the frame header. The marker reader (readBits) and the
// entropy-data reader (readDataByte) share inputCursor and inputLeft; resyncBitReader moves from
// the first to the second and returns the bytes read ahead, while primeBits starts the first
// afresh. Past the end of the stream both see FF D9 pairs, so a search for a marker ends. Parsers
// report failure through raiseError and a false or -1 result.
constexpr int32_t kFillBytes = 128;

uint32_t exifRead16(const uint8_t* p, bool bigEndian) {
  return bigEndian ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
}

uint32_t exifRead32(const uint8_t* p, bool bigEndian) {
  return bigEndian ? vexel::readBE32(p) : vexel::readLE32(p);
}

}  // namespace

// Starts again at the front of the buffer and forgets whatever was unread, so it is called only
// once inputLeft is 0. False means that the read function failed; a plain end of stream gives
// true, possibly with inputLeft still 0.
bool JpegDecodeState::refillInput() {
  uint8_t* buffer = inputArea + kJpegGuardBytes;
  inputLeft = 0;
  inputCursor = buffer;
  bool ok = true;
  while (!endOfStream && inputLeft < kJpegInputBytes) {
    if (!readFunc) {  // after an error the input reads as ended
      endOfStream = 1;
      break;
    }
    const int32_t space = kJpegInputBytes - inputLeft;
    // A short read is normal: the loop asks again for the remaining space until the buffer is full
    // or the end is flagged.
    const int32_t got = readFunc(buffer + inputLeft, space, &endOfStream, userData);
    // A count outside the offered space is not added, so inputLeft cannot grow past the buffer.
    if (got < 0 || got > space) {
      raiseError(kJpegReadFailed);
      ok = false;
      break;
    }
    // A source that delivers nothing without flagging the end would otherwise be polled forever.
    if (got == 0) endOfStream = 1;
    inputLeft += got;
  }
  // The padding behind the data is not counted in inputLeft. inputArea needs kFillBytes of room
  // beyond the guard and a full buffer.
  for (int32_t i = 0; i < kFillBytes; i += 2) {
    buffer[inputLeft + i] = 0xFF;
    buffer[inputLeft + i + 1] = 0xD9;
  }
  return ok;
}

// The bytes after the end of the stream: FF D9 pairs.
static inline uint8_t nextFill(int32_t& padToggle) {
  padToggle ^= 1;
  return padToggle ? 0xFF : 0xD9;
}

// Has no failure result: at the end of input it goes on with fill, and a read error shows only in
// errorCode. The count of fill bytes lets nextMarker tell a real end of image from an invented
// one.
uint8_t JpegDecodeState::nextByte() {
  if (inputLeft == 0) {
    refillInput();
    if (inputLeft == 0) {
      ++fillBytesRead;
      return nextFill(padToggle);
    }
  }
  --inputLeft;
  return *inputCursor++;
}

static inline void pushBack(uint8_t*& cursor, int32_t& left, uint8_t* areaStart, uint8_t byte) {
  // The guard area in front of the buffer holds the few bytes a reader ever returns.
  if (cursor == areaStart) return;
  *--cursor = byte;
  ++left;
}

// Gives FF both for a stuffed FF 00 pair, which is consumed, and for a marker, which is not. The
// value alone does not tell them apart; after a marker the next call gives FF again.
uint8_t JpegDecodeState::readDataByte() {
  // Entropy-coded data always ends at a marker; reaching the end of the stream first means
  // the data was cut short.
  if (inputLeft == 0) {
    refillInput();
    if (inputLeft == 0) {
      truncated = true;
      if (nextFill(padToggle) == 0xD9) return 0xD9;
      // A fill FF: its partner comes from the fill as well.
      const uint8_t p = nextFill(padToggle);
      // Bytes go back last first, so the input then reads FF followed by its partner, and the next
      // call meets them as an ordinary marker.
      pushBack(inputCursor, inputLeft, inputArea, p);
      pushBack(inputCursor, inputLeft, inputArea, 0xFF);
      return 0xFF;
    }
  }
  --inputLeft;
  const uint8_t c = *inputCursor++;
  if (c != 0xFF) return c;
  if (inputLeft == 0) {
    // The FF is already held in c, which matters because the refill overwrites the buffer it came
    // from.
    if (!refillInput()) {
      pushBack(inputCursor, inputLeft, inputArea, 0xFF);
      return 0xFF;
    }
    if (inputLeft == 0) {
      truncated = true;
      const uint8_t p = nextFill(padToggle);
      pushBack(inputCursor, inputLeft, inputArea, p);
      pushBack(inputCursor, inputLeft, inputArea, 0xFF);
      return 0xFF;
    }
  }
  --inputLeft;
  const uint8_t c2 = *inputCursor++;
  if (c2 == 0) return 0xFF;
  // A marker: leave it in the input so that every later read sees FF until it is consumed.
  pushBack(inputCursor, inputLeft, inputArea, c2);
  // If the FF ended one buffer and c2 began the next, c2 goes back to the buffer's first byte and
  // this FF lands in the guard area before it.
  pushBack(inputCursor, inputLeft, inputArea, 0xFF);
  return 0xFF;
}

uint32_t JpegDecodeState::readBits(int32_t n) {
  // Without this exit the shift below would be by 32, which is undefined for a 32-bit value.
  if (n == 0) return 0;
  const uint32_t value = bitBuffer >> (32 - n);
  bitBuffer <<= n;
  bitsLeft -= n;
  if (bitsLeft <= 0) {
    uint32_t word = uint32_t(nextByte()) << 8;
    word |= nextByte();
    // The buffer holds 16 + bitsLeft valid bits, topmost first, and n may be up to 16. With
    // bitsLeft 4, reading 8 leaves -4: 12 valid bits remain, the new 16 go directly below them,
    // shifted by 4, and bitsLeft becomes 12.
    bitBuffer |= word << -bitsLeft;
    bitsLeft += 16;
  }
  return value;
}

uint32_t JpegDecodeState::readDataWord() {
  const uint32_t high = readDataByte();
  return high << 8 | readDataByte();
}

void JpegDecodeState::primeBits() {
  // Two 16-bit reads push out whatever the buffer held and leave the next four input bytes in it,
  // with bitsLeft at 16.
  bitsLeft = 16;
  readBits(16);
  readBits(16);
}

void JpegDecodeState::primeDataBits() {
  dataBuffer = 0;
  dataHeld = 0;
  dataBytesTaken = 0;
  refillDataBits();
  if (dataHeld < 32) refillDataBits();
}

void JpegDecodeState::resyncBitReader() {
  // The marker reader stops on byte boundaries; hand its whole unread bytes back.
  const int32_t heldBytes = (16 + bitsLeft) / 8;
  for (int32_t i = heldBytes - 1; i >= 0; --i)
    pushBack(inputCursor, inputLeft, inputArea, uint8_t(bitBuffer >> (24 - 8 * i)));
  // Must follow the push-back, since it fills the data reader from the bytes just returned.
  primeDataBits();
}

bool JpegDecodeState::start(JpegReadFunc func, void* data) {
  readFunc = func;
  userData = data;
  if (!refillInput()) return false;
  bitBuffer = 0;
  primeBits();
  // Priming reads through nextByte, which may refill and fail without saying so; errorCode catches
  // that.
  return errorCode == 0;
}

bool JpegDecodeState::findStartOfImage() {
  const uint32_t first = readBits(8);
  uint32_t previous = readBits(8);
  if (first == 0xFF && previous == 0xD8) return true;
  // Leading junk is tolerated within a limit, so a file of another kind is given up after about 4
  // KB.
  for (int32_t i = 0; i < 4095; ++i) {
    const uint32_t c = readBits(8);
    if (previous == 0xFF && c == 0xD8) {
      // A start marker found among junk counts only if the next byte, looked at without consuming
      // it, begins another marker.
      if ((bitBuffer >> 24) == 0xFF) return true;
      break;
    }
    if (previous == 0xFF && c == 0xD9) break;
    previous = c;
  }
  raiseError(kJpegNoStartOfImage);
  return false;
}

bool JpegDecodeState::readHeaders() {
  if (!findStartOfImage()) return false;
  // Tables that come before the frame header are stored on the way, inside nextMarker.
  const int32_t marker = nextMarker(false);
  if (marker < 0) return false;
  if (marker == 0xC2) {
    progressive = 1;
  } else if (marker == 0xC9) {
    raiseError(kJpegArithmeticCoding);
    return false;
  } else if (marker != 0xC0 && marker != 0xC1) {
    raiseError(kJpegUnsupportedFrame);
    return false;
  }
  return readFrameHeader();
}

// A sequential image is followed to its next marker so that nextMarker can judge truncation. Any
// marker that nextMarker returns counts as success, not only the end of image.
bool JpegDecodeState::seekEndOfImage() {
  if (progressive) return true;
  primeBits();
  return nextMarker(true) >= 0;
}

int32_t JpegDecodeState::nextMarker(bool allowRestarts) {
  for (;;) {
    // readBits cannot report failure, so a read error is noticed here, once per round.
    if (errorCode != 0) return -1;
    uint32_t c = readBits(8);
    if (c != 0xFF) continue;
    // A marker may be preceded by any number of FF bytes; FF 00 is a stuffed data byte and no
    // marker.
    do c = readBits(8);
    while (c == 0xFF);
    if (c == 0) continue;
    bool ok = true;
    switch (c) {
      // With bitsLeft 8, three bytes are held unread. Three fill bytes read so far then all lie
      // ahead and this marker is real; a fourth means fill has already been consumed.
      case 0xD9:
        // The bit buffer reads ahead (16 + bitsLeft bits); fill bytes beyond those were
        // taken as data, so this end of image, or what came before it, was fill.
        if (fillBytesRead > uint32_t(16 + bitsLeft) / 8) truncated = true;
        return int32_t(c);
      case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7:
      case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
      case 0xD8: case 0xDA:
        // The reader now stands just behind the marker code, so the caller reads the segment
        // length next.
        return int32_t(c);
      case 0xC4: ok = readHuffmanTables(); break;
      case 0xDB: ok = readQuantTables(); break;
      case 0xDD: ok = readRestartInterval(); break;
      case 0xCC: raiseError(kJpegArithmeticCoding); return -1;
      case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD7:
        if (!allowRestarts) {
          raiseError(kJpegUnexpectedMarker);
          return -1;
        }
        // Restart markers carry no length field, so there is nothing to skip.
        break;
      case 0x01: case 0xC8: raiseError(kJpegUnexpectedMarker); return -1;
      case 0xE0: ok = readJfif(); break;
      case 0xE1: ok = readExif(); break;
      case 0xEE: ok = readAdobe(); break;
      default: ok = skipSegment(); break;
    }
    if (!ok) return -1;
  }
}

void JpegDecodeState::skipBytes(uint32_t n) {
  while (n-- > 0) readBits(8);
}

bool JpegDecodeState::skipSegment() {
  const uint32_t length = readBits(16);
  if (length < 2) {
    raiseError(kJpegBadSegmentLength);
    return false;
  }
  // The length counts its own two bytes, hence the minimum of 2 above.
  skipBytes(length - 2);
  return true;
}

bool JpegDecodeState::readHuffmanTables() {
  const uint32_t length = readBits(16);
  if (length < 2) {
    raiseError(kJpegBadHuffmanLength);
    return false;
  }
  uint32_t left = length - 2;
  while (left > 0) {
    const uint32_t classAndSlot = readBits(8);
    uint8_t counts[17];
    counts[0] = 0;
    uint32_t total = 0;
    for (int32_t i = 1; i <= 16; ++i) {
      counts[i] = uint8_t(readBits(8));
      total += counts[i];
    }
    // Sixteen counts of up to 255 could add up to 4080 symbols; the limit keeps them inside the
    // 256-byte array.
    if (total > 255) {
      raiseError(kJpegBadHuffmanCounts);
      return false;
    }
    uint8_t symbols[256] = {};
    for (uint32_t i = 0; i < total; ++i) symbols[i] = uint8_t(readBits(8));
    // Checked before anything is installed, so a table that overruns its segment leaves the slot
    // as it was.
    if (left < 17 + total) {
      raiseError(kJpegBadHuffmanLength);
      return false;
    }
    // The class bit moves AC tables up by four: 0x11 gives 1 + 4 = 5. readScanHeader adds the same
    // 4 to its AC selectors.
    const uint32_t slot = (classAndSlot & 15) + 4 * ((classAndSlot >> 4) & 1);
    if (slot >= 8) {
      raiseError(kJpegBadHuffmanSlot);
      return false;
    }
    // Counts that promise more codes of a length than remain cannot form a prefix code.
    uint32_t code = 0;
    // code is the first value left free at each length. Two codes of length 1 use up both values,
    // giving code 2, doubled to 4; one more code of length 2 makes 5, over the limit of 4.
    for (int32_t len = 1; len <= 16; ++len) {
      code += counts[len];
      if (code > (1u << len)) {
        raiseError(kJpegBadHuffmanCounts);
        return false;
      }
      code <<= 1;
    }
    // A slot defined again keeps its memory and is overwritten, so pointers to it stay valid.
    if (!huffmanCounts[slot]) {
      huffmanCounts[slot] = static_cast<uint8_t*>(arenaAlloc(17, false));
      huffmanSymbols[slot] = static_cast<uint8_t*>(arenaAlloc(256, false));
      if (!huffmanCounts[slot] || !huffmanSymbols[slot]) return false;
    }
    memcpy(huffmanCounts[slot], counts, 17);
    memcpy(huffmanSymbols[slot], symbols, 256);
    left -= 17 + total;
  }
  return true;
}

bool JpegDecodeState::readQuantTables() {
  const uint32_t length = readBits(16);
  if (length < 2) {
    raiseError(kJpegBadQuantSegment);
    return false;
  }
  uint32_t left = length - 2;
  while (left > 0) {
    const uint32_t precisionAndSlot = readBits(8);
    const uint32_t slot = precisionAndSlot & 15;
    if (slot > 3) {
      raiseError(kJpegBadQuantSlot);
      return false;
    }
    if (!quantTables[slot]) {
      quantTables[slot] = static_cast<uint16_t*>(arenaAlloc(128, false));
      if (!quantTables[slot]) return false;
    }
    const bool wide = (precisionAndSlot >> 4) != 0;
    // Entries stay in the zig-zag order of the file; assembleProgressiveRow indexes them by
    // zig-zag position.
    for (int32_t i = 0; i < 64; ++i) quantTables[slot][i] = uint16_t(readBits(wide ? 16 : 8));
    // One selector byte plus 64 entries of one or two bytes. A segment of length 67 holds exactly
    // one 8-bit table: 67 - 2 - 65 = 0.
    const uint32_t tableBytes = wide ? 129 : 65;
    if (left < tableBytes) {
      raiseError(kJpegBadQuantLength);
      return false;
    }
    left -= tableBytes;
  }
  return true;
}

bool JpegDecodeState::readFrameHeader() {
  const uint32_t length = readBits(16);
  if (readBits(8) != 8) {
    raiseError(kJpegBadPrecision);
    return false;
  }
  height = int32_t(readBits(16));
  if (height == 0 || height > kJpegMaxDimension) {
    raiseError(kJpegBadHeight);
    return false;
  }
  width = int32_t(readBits(16));
  if (width == 0 || width > kJpegMaxDimension) {
    raiseError(kJpegBadWidth);
    return false;
  }
  const uint32_t count = readBits(8);
  if (count > 4) {
    raiseError(kJpegTooManyComponents);
    return false;
  }
  // Eight fixed bytes, including the length itself, and three per component: 17 for three
  // components.
  if (length != 8 + 3 * count) {
    raiseError(kJpegBadFrameLength);
    return false;
  }
  componentsInFrame = int32_t(count);
  for (int32_t i = 0; i < componentsInFrame; ++i) {
    componentId[i] = int32_t(readBits(8));
    hSampling[i] = int32_t(readBits(4));
    vSampling[i] = int32_t(readBits(4));
    quantSelector[i] = int32_t(readBits(8));
  }
  return true;
}

bool JpegDecodeState::readScanHeader() {
  const uint32_t length = readBits(16);
  const uint32_t count = readBits(8);
  if (count < 1 || count > 4 || length != 6 + 2 * count) {
    raiseError(kJpegBadScanHeader);
    return false;
  }
  componentsInScan = int32_t(count);
  for (int32_t i = 0; i < componentsInScan; ++i) {
    const int32_t id = int32_t(readBits(8));
    const uint32_t tables = readBits(8);
    int32_t position = -1;
    // The scan names components by id, while the decoder's arrays go by position in the frame. If
    // two frame components share an id, the first one is taken.
    for (int32_t c = 0; c < componentsInFrame && position < 0; ++c)
      if (componentId[c] == id) position = c;
    if (position < 0) {
      raiseError(kJpegUnknownComponent);
      return false;
    }
    // A component named twice would make an MCU larger than the per-MCU arrays.
    for (int32_t j = 0; j < i; ++j) {
      if (scanComponents[j] == position) {
        raiseError(kJpegBadScanHeader);
        return false;
      }
    }
    scanComponents[i] = position;
    dcSlot[position] = int32_t(tables >> 4);
    acSlot[position] = int32_t(tables & 15) + 4;
  }
  spectralStart = int32_t(readBits(8));
  spectralEnd = int32_t(readBits(8));
  approxHigh = int32_t(readBits(4));
  approxLow = int32_t(readBits(4));
  // A sequential scan covers all 64 coefficients, so the range in the header is overridden.
  if (!progressive) {
    spectralStart = 0;
    spectralEnd = 63;
  }
  return true;
}

bool JpegDecodeState::readRestartInterval() {
  if (readBits(16) != 4) {
    raiseError(kJpegBadRestartLength);
    return false;
  }
  restartInterval = int32_t(readBits(16));
  return true;
}

bool JpegDecodeState::readJfif() {
  const uint32_t length = readBits(16);
  // The two length bytes and the five identifier bytes must fit, or the skip below would wrap
  // around.
  if (length <= 6) {
    raiseError(kJpegBadSegmentLength);
    return false;
  }
  uint8_t id[5];
  for (uint8_t& b : id) b = uint8_t(readBits(8));
  // The comparison takes in the zero byte after the name. 14 is the length through both densities,
  // so a shorter segment is skipped as unknown.
  if (memcmp(id, "JFIF", 5) != 0 || length < 14) {
    skipBytes(length - 7);
    return true;
  }
  readBits(16);  // version
  const uint32_t units = readBits(8);
  const uint32_t xDensity = readBits(16);
  const uint32_t yDensity = readBits(16);
  // A zero density states no ratio; taking it would give an infinite or NaN ratio.
  if (xDensity != 0 && yDensity != 0) {
    aspectRatio = float(double(xDensity) / double(yDensity));
    if (units == 2) {
      // Unit 2 is dots per centimetre: times 100 gives dots per metre, divided by inches per metre
      // gives dots per inch. A density of 118 becomes about 299.7.
      dpiY = float(yDensity) * 100.0f / 39.37008f;
    } else if (units == 1) {
      dpiY = float(yDensity);
    } else if (units == 0) {
      // Unit 0 gives only a ratio, so the resolution is marked as unknown.
      dpiY = -1.0f;
    }
  }
  skipBytes(length - 14);
  return true;
}

bool JpegDecodeState::readAdobe() {
  const uint32_t length = readBits(16);
  if (length < 2) {
    raiseError(kJpegBadSegmentLength);
    return false;
  }
  // "Adobe", version, two flag words, then the colour transform: 0 none, 1 YCbCr, 2 YCCK.
  constexpr uint32_t kAdobeBytes = 12;
  if (length - 2 < kAdobeBytes) {
    skipBytes(length - 2);
    return true;
  }
  uint8_t payload[kAdobeBytes];
  for (uint8_t& b : payload) b = uint8_t(readBits(8));
  // The name and three 16-bit fields take bytes 0 to 10, which puts the transform at byte 11.
  // prepareFrame uses it to tell RGB samples from YCbCr.
  if (memcmp(payload, "Adobe", 5) == 0) adobeTransform = payload[11];
  skipBytes(length - 2 - kAdobeBytes);
  return true;
}

bool JpegDecodeState::readExif() {
  const uint32_t length = readBits(16);
  if (length <= 1) {
    raiseError(kJpegBadSegmentLength);
    return false;
  }
  const uint32_t size = length - 2;
  // The payload is copied because its offsets can point backwards as well as forwards, which the
  // forward-only bit reader cannot follow. The whole segment is consumed, whatever parseExif makes
  // of it.
  auto* copy = static_cast<uint8_t*>(malloc(size ? size : 1));
  if (!copy) {
    raiseError(kJpegOutOfMemory);
    return false;
  }
  for (uint32_t i = 0; i < size; ++i) copy[i] = uint8_t(readBits(8));
  bool ok = true;
  // Offsets in the data count from the TIFF header, so the six identifier bytes are cut off first.
  if (size >= 6 && memcmp(copy, "Exif\0\0", 6) == 0) ok = parseExif(copy + 6, size - 6);
  free(copy);
  return ok;
}

bool JpegDecodeState::parseExif(const uint8_t* tiff, uint32_t size) {
  // Every read stays inside the segment, and an IFD chain may not come back on itself.
  bool bigEndian = false;
  if (size < 8) {
    raiseError(kJpegCorruptData);
    return false;
  }
  if (tiff[0] == 'M' && tiff[1] == 'M') {
    bigEndian = true;
  } else if (!(tiff[0] == 'I' && tiff[1] == 'I')) {
    raiseError(kJpegCorruptData);
    return false;
  }
  if (exifRead16(tiff + 2, bigEndian) != 42) {
    raiseError(kJpegCorruptData);
    return false;
  }
  uint32_t offset = exifRead32(tiff + 4, bigEndian);
  if (offset == 0) {
    dpiY = 72.0f;
    aspectRatio = 1.0f;
    return true;
  }
  double resolution[2] = {72.0, 72.0};
  // Defaults to inches, so a directory without resolution tags gives 72 dpi and a ratio of 1.
  uint32_t unit = 2;
  constexpr int32_t kMaxIfds = 16;
  uint32_t visited[kMaxIfds];
  int32_t visitedCount = 0;
  while (offset != 0) {
    bool seen = false;
    for (int32_t i = 0; i < visitedCount; ++i) seen |= visited[i] == offset;
    // The sum is made in 64 bits because an offset near 2^32 would wrap to a small number and pass
    // the test.
    if (seen || visitedCount == kMaxIfds || uint64_t(offset) + 2 > size) {
      raiseError(kJpegCorruptData);
      return false;
    }
    visited[visitedCount++] = offset;
    const uint32_t entries = exifRead16(tiff + offset, bigEndian);
    const uint64_t end = uint64_t(offset) + 2 + 12 * uint64_t(entries);
    // Covers the entries and the 4-byte link after them. A directory at offset 8 with 2 entries
    // ends at 8 + 2 + 24 = 34 and needs a size of at least 38.
    if (end + 4 > size) {
      raiseError(kJpegCorruptData);
      return false;
    }
    for (uint32_t e = 0; e < entries; ++e) {
      const uint8_t* entry = tiff + offset + 2 + 12 * e;
      const uint32_t tag = exifRead16(entry, bigEndian);
      if (tag == 0x011A || tag == 0x011B) {
        // A rational takes 8 bytes and the entry's value field only 4, so the field holds the
        // offset of the value.
        const uint32_t at = exifRead32(entry + 8, bigEndian);
        if (uint64_t(at) + 8 > size) {
          raiseError(kJpegCorruptData);
          return false;
        }
        const uint32_t numerator = exifRead32(tiff + at, bigEndian);
        const uint32_t denominator = exifRead32(tiff + at + 4, bigEndian);
        // A zero rational is no resolution; keeping it would give an infinite ratio.
        if (numerator != 0 && denominator != 0)
          resolution[tag - 0x011A] = double(numerator) / double(denominator);
      } else if (tag == 0x0128) {
        // A 16-bit value fits in the field and is stored there directly.
        unit = exifRead16(entry + 8, bigEndian);
      }
    }
    offset = exifRead32(tiff + end, bigEndian);
  }
  if (unit == 2) {
    // With any unit other than 2 or 3, dpiY and aspectRatio keep the values they had.
    dpiY = float(resolution[1]);
  } else if (unit == 3) {
    dpiY = float(resolution[1] * 100.0) / 39.37008f;
  }
  if (unit == 2 || unit == 3) aspectRatio = float(resolution[0] / resolution[1]);
  return true;
}

}  // namespace tinct::codecs
