/*
 * Decodes a stream into pixels in fixed stages that share one zeroed SqzDecoder. The passes
 * collect sign-magnitude values per subband in scan order, and placeCoefficients then moves them
 * into the coefficient planes. Signs, wavelet and colour conversion work on those planes, so they
 * must come after it. Failures set a result code and leave through one common release at the end.
 */
#include "tinct/codecs/sqz.h"

#include <cstdlib>

#include "tinct/codecs/sqz_bitplane.h"
#include "tinct/codecs/sqz_colour.h"
#include "tinct/codecs/sqz_wavelet.h"

namespace tinct::codecs {
namespace {

bool readSqzHeader(SqzHeader& header, SqzBitReader& reader) {
  if (!reader.hasBit()) return false;
  if (reader.readField(8) != kSqzMarker) return false;
  // A field cut by the end of the data reads as all ones; the checks below then refuse it.
  header.width = uint64_t(reader.readField(16) + 1);
  // Sizes are stored less one: a field of 0 means 1, and 65535 means 65536.
  header.height = uint64_t(reader.readField(16) + 1);
  header.colourMode = uint32_t(reader.readField(2));
  header.levels = uint64_t(reader.readField(3) + 1);
  header.scanOrder = uint32_t(reader.readField(2));
  header.channels = kSqzChannelsOfMode[header.colourMode & 3];
  int64_t delay = reader.readField(1);
  header.chromaDelay = delay < 0 ? 1 : uint64_t(delay);
  // At least one bit must follow the header, even for a size query.
  return reader.hasBit();
}

}  // namespace

int setupSubbands(SqzDecoder& decoder) {
  const SqzHeader& h = decoder.header;
  const uint64_t planeSize = h.width * h.height;
  // Zeroed because a band the passes never reach is not placed and must read as zero coefficients.
  // The caller has already bounded the size through sqzWorkingBytes.
  decoder.coefficients = static_cast<int16_t*>(std::calloc(planeSize * h.channels, sizeof(int16_t)));
  if (!decoder.coefficients) return -1;
  for (uint64_t c = 0; c < h.channels; ++c) {
    int16_t* plane = decoder.coefficients + c * planeSize;
    decoder.planes[c] = plane;
    for (int l = 0; l < int(h.levels); ++l) {
      // Band 0 exists only at level 0, so 5 levels give 4 + 4 x 3 = 16 bands per channel.
      for (int b = l == 0 ? 0 : 1; b < 4; ++b) {
        const SqzBandGeometry g = sqzBandGeometry(h, l, b);
        SqzSubband& band = decoder.bands[c][l][b];
        band.origin = plane + g.offset;
        band.width = g.width;
        band.height = g.height;
        band.stride = g.stride;
        band.startPass = sqzStartPass(h, int(c), l, b);
      }
    }
  }
  return 0;
}

void releaseDecoder(SqzDecoder& decoder) {
  std::free(decoder.coefficients);
  decoder.coefficients = nullptr;
  for (auto& channel : decoder.bands)
    for (auto& level : channel)
      for (SqzSubband& band : level) {
        // beginSubband makes one block for all three lists, starting at insignificant, so this
        // single free releases them. Bands never begun still hold null.
        std::free(band.insignificant);
        band.insignificant = nullptr;
        band.significant = nullptr;
        band.values = nullptr;
      }
}

namespace {

// Sign-magnitude to two's complement. The magnitude is read unsigned: a plane count of 15
// puts the top magnitude bit in bit 15, which must not turn into a sign.
void mapSigns(int16_t* values, uint64_t count) {
  // Bit 0 is the sign, the rest the magnitude: 6 becomes 3 and 7 becomes -3. Magnitudes reach at
  // most 32767, so both signs fit.
  for (uint64_t i = 0; i < count; ++i) {
    uint16_t v = uint16_t(values[i]);
    int32_t magnitude = v >> 1;
    values[i] = int16_t((v & 1) ? -magnitude : magnitude);
  }
}

}  // namespace

int decodeSQZ(const uint8_t* data, uint8_t* output, uint32_t pitch, uint64_t length, uint64_t* size,
              SqzHeader* header) {
  if (!data || !size || (!output && *size != 0)) return kSqzInvalid;
  // About 14 KB: the heap keeps the caller's stack small.
  SqzDecoder* decoder = static_cast<SqzDecoder*>(std::calloc(1, sizeof(SqzDecoder)));
  if (!decoder) return kSqzOutOfMemory;
  int result = kSqzOk;
  SqzHeader& h = decoder->header;
  decoder->reader = {data, data, data + length, 0};
  if (!readSqzHeader(h, decoder->reader)) {
    result = kSqzInvalid;
  } else if (!sqzHeaderSupported(h)) {
    result = kSqzUnsupported;
  } else {
    if (header) *header = h;
    const uint64_t rowBytes = h.width * h.channels;
    const uint64_t packed = rowBytes * h.height;
    // The last row needs no padding: 10 x 4 pixels of 3 channels at pitch 32 need 3 x 32 + 30 =
    // 126 bytes. The packed size, here 120, wins when the pitch is smaller than a row.
    const uint64_t pitched = (h.height - 1) * uint64_t(pitch) + rowBytes;
    const uint64_t required = packed > pitched ? packed : pitched;
    if (sqzWorkingBytes(h) > kSqzMaxWorkingBytes) {
      result = kSqzOutOfMemory;  // also for a size query: nobody should allocate for it
    } else if (*size < required) {
      *size = required;
      result = kSqzOutputTooSmall;
    } else if (setupSubbands(*decoder) != 0) {
      // Running out of data is not an error here: decodePasses returns 0 for it, and the planes
      // read so far are used.
      result = kSqzOutOfMemory;
    } else if ((result = decodePasses(*decoder)) == kSqzOk) {
      // Must precede placement, since it finds its coefficients through the bands' significant
      // lists and changes the scan-ordered values.
      fillUndecodedBits(*decoder);
      placeCoefficients(*decoder);
      mapSigns(decoder->coefficients, packed);
      for (uint64_t c = 0; c < h.channels && result == kSqzOk; ++c)
        if (!inverseWavelet(decoder->planes[c], h.width, h.height, h.levels)) result = kSqzOutOfMemory;
      if (result == kSqzOk) convertColour(decoder->planes, h.colourMode, h.width, h.height, output, pitch, kSqzPlanesToPixels);
    }
  }
  releaseDecoder(*decoder);
  std::free(decoder);
  return result;
}

}  // namespace tinct::codecs
