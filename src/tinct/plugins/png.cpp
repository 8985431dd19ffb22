#include "tinct/plugins/png.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "tinct/codecs/stbdec.h"
#include "tinct/loader.h"
#include "vexel/core/bytes.h"

namespace tinct::plugins {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr char kDataPastEndReason[] = "image data claimed past the end of the file";
constexpr char kChunkTooLongReason[] = "a chunk length above 2^31 - 1";

// stb_image copies each image-data chunk into a buffer it allocates for the data, so an
// empty first IDAT chunk (legal) is copied to a null pointer: undefined behaviour that the
// release build gets away with and the sanitizers stop on. The stream stb_image reads hides
// the empty IDAT chunks that lead the image data; a later empty one is harmless.
struct StbStream {
  const TinctIOCallbacks* io;
  void* handle;
  uint64_t hiddenStart = 0;  // offset of the hidden chunks
  uint64_t hiddenBytes = 0;
};

// True when count bytes from the position would reach into the hidden chunks.
bool reachesHidden(const StbStream& s, uint64_t count) {
  const int32_t at = s.io->tell(s.handle);
  return s.hiddenBytes != 0 && at >= 0 && uint64_t(at) <= s.hiddenStart &&
         uint64_t(at) + count > s.hiddenStart;
}

int stbRead(void* user, char* buffer, int size) {
  auto* s = static_cast<StbStream*>(user);
  if (size <= 0) return 0;
  uint64_t got = 0;
  if (reachesHidden(*s, uint64_t(size))) {
    const uint64_t before = s->hiddenStart - uint64_t(s->io->tell(s->handle));
    got = s->io->read(buffer, 1, before, s->handle);
    if (got < before || s->io->seek(s->handle, int32_t(s->hiddenBytes), 1) != 0) return int(got);
  }
  return int(got + s->io->read(buffer + got, 1, uint64_t(size) - got, s->handle));
}

// A skip that cannot be made leaves the stream at its end, so that the decoder sees the
// data end instead of reading on from the wrong place.
void stbSkip(void* user, int n) {
  auto* s = static_cast<StbStream*>(user);
  const int64_t distance = n + (n > 0 && reachesHidden(*s, uint64_t(n)) ? int64_t(s->hiddenBytes) : 0);
  if (distance > 0x7FFFFFFF || s->io->seek(s->handle, int32_t(distance), 1) != 0) {
    s->io->seek(s->handle, 0, 2);
  }
}

int stbEof(void* user) {
  auto* s = static_cast<StbStream*>(user);
  return s->io->eof(s->handle);
}

constexpr stbi_io_callbacks kStbCallbacks = {&stbRead, &stbSkip, &stbEof};

// What the glue itself takes from the chunks.
struct ChunkFacts {
  bool malformed = false;  // a pHYs chunk of other than 9 bytes
  // An IDAT chunk claiming more bytes than the stream holds: stb_image sizes its buffer by
  // the claim (up to 2 GiB from a few hundred bytes) before it finds the data missing.
  bool dataPastEnd = false;
  // A chunk length above PNG's limit of 2^31 - 1: stb_image reads on past it from a place
  // of its own, where it may find chunks this walk never saw (an empty IDAT among them).
  bool chunkTooLong = false;
  float aspectRatio = -1.0f;
  float dpi = -1.0f;
  uint64_t emptyDataStart = 0;  // the empty IDAT chunks that lead the image data
  uint64_t emptyDataBytes = 0;
};

// Walks the chunks from the start of the stream. A density of 0 says nothing (its ratio
// would be infinite or 0), so such a pHYs chunk is ignored.
ChunkFacts scanChunks(const TinctIOCallbacks& io, void* handle) {
  ChunkFacts facts;
  uint8_t bytes[9];
  if (io.seek(handle, 0, 0) != 0 || io.read(bytes, 1, 8, handle) != 8 ||
      std::memcmp(bytes, kSignature, 8) != 0) {
    return facts;
  }
  uint64_t streamBytes = UINT64_MAX;  // unknown: no claim is past the end
  if (io.seek(handle, 0, 2) == 0 && io.tell(handle) >= 0) streamBytes = uint64_t(io.tell(handle));
  if (io.seek(handle, 8, 0) != 0) return facts;
  bool imageDataStarted = false;
  for (uint64_t at = 8;;) {
    uint8_t head[8];
    if (io.read(head, 1, 8, handle) != 8) break;
    const uint32_t length = vexel::readBE32(head);
    if (length > 0x7FFFFFFF) {
      facts.chunkTooLong = true;
      break;
    }
    if (std::memcmp(head + 4, "IDAT", 4) == 0 && at + 8 + length > streamBytes) {
      facts.dataPastEnd = true;
      break;
    }
    if (std::memcmp(head + 4, "IEND", 4) == 0) break;
    uint32_t consumed = 0;
    if (std::memcmp(head + 4, "pHYs", 4) == 0) {
      if (length != 9) {
        facts.malformed = true;
        break;
      }
      if (io.read(bytes, 1, 9, handle) != 9) break;
      consumed = 9;
      const float horizontal = float(vexel::readBE32(bytes));
      const float vertical = float(vexel::readBE32(bytes + 4));
      const bool stated = horizontal > 0.0f && vertical > 0.0f;
      facts.aspectRatio = stated ? horizontal / vertical : -1.0f;
      facts.dpi = stated && bytes[8] == 1 ? vertical / 39.37008f : -1.0f;
    } else if (std::memcmp(head + 4, "IDAT", 4) == 0 && !imageDataStarted) {
      if (length == 0) {
        if (facts.emptyDataBytes == 0) facts.emptyDataStart = at;
        facts.emptyDataBytes += 12;
      } else {
        imageDataStarted = true;
      }
    }
    // The rest of the chunk and its CRC; lengths up to 2^31 - 1 go in two steps.
    const uint64_t skip = uint64_t(length - consumed) + 4;
    const int32_t first = int32_t(skip > 0x40000000 ? 0x40000000 : skip);
    if (io.seek(handle, first, 1) != 0 || io.seek(handle, int32_t(skip - uint64_t(first)), 1) != 0) {
      break;
    }
    at += 12 + uint64_t(length);
  }
  return facts;
}

// What the header asks stb_image for, which it allocates before it inflates anything.
struct HeaderDemands {
  bool fitsStream = true;  // false: more pixel bytes than the whole stream could inflate to
  uint64_t pixels = 0;
  uint64_t workingBytes = 0;  // the most stb_image holds at once
};

// Reads the IHDR at the stream's start and leaves the stream there. A stream without one
// asks for nothing: stb_image finds whatever is wrong.
HeaderDemands readHeaderDemands(const TinctIOCallbacks& io, void* handle, bool sixteenBit) {
  uint8_t h[26];
  const bool read = io.read(h, 1, sizeof(h), handle) == sizeof(h);
  const bool sized = io.seek(handle, 0, 2) == 0;
  const int32_t length = io.tell(handle);
  HeaderDemands d;
  if (io.seek(handle, 0, 0) != 0 || !read || !sized || length < 0 ||
      std::memcmp(h + 12, "IHDR", 4) != 0) {
    return d;
  }
  static constexpr uint8_t kSamples[7] = {1, 0, 3, 1, 2, 0, 4};  // by colour type
  const uint64_t width = vexel::readBE32(h + 16), height = vexel::readBE32(h + 20);
  const uint64_t samples = h[25] < 7 ? kSamples[h[25]] : 0;
  const uint64_t rowBytes = width * samples * h[24] / 8;  // below 2^38
  // Deflate expands at most 1032 times.
  const uint64_t inflatable = uint64_t(length) * 1032;
  d.fitsStream = height == 0 || rowBytes <= inflatable / height;
  if (!d.fitsStream) return d;
  // The inflated rows, beside at most two pixel buffers (the decoded image and its
  // conversion to the requested channels or depth) of up to four 16-bit samples a pixel.
  d.pixels = width * height;
  const uint64_t sampleBytes = sixteenBit || h[24] == 16 ? 2 : 1;
  d.workingBytes = (rowBytes + 1) * height + 2 * d.pixels * 4 * sampleBytes;
  return d;
}

void putBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// Makes the `length` bytes already at out + 8 a chunk: length and type before them, CRC after.
void frameChunk(uint8_t*& out, const char* type, uint32_t length) {
  putBE32(out, length);
  std::memcpy(out + 4, type, 4);
  putBE32(out + 8 + length, uint32_t(crc32(crc32(0L, out + 4, 4), out + 8, uInt(length))));
  out += 12 + length;
}

void appendChunk(uint8_t*& out, const char* type, const uint8_t* data, uint32_t length) {
  if (length) std::memcpy(out + 8, data, length);
  frameChunk(out, type, length);
}

int32_t savedChannels(int32_t type, bool* sixteenBit) {
  switch (type) {
    case PixelType::l8: *sixteenBit = false; return 1;
    case PixelType::la8: *sixteenBit = false; return 2;
    case PixelType::rgb8: *sixteenBit = false; return 3;
    case PixelType::rgba8: *sixteenBit = false; return 4;
    case PixelType::l16: *sixteenBit = true; return 1;
    case PixelType::la16: *sixteenBit = true; return 2;
    case PixelType::rgb16: *sixteenBit = true; return 3;
    case PixelType::rgba16: *sixteenBit = true; return 4;
    default: return 0;
  }
}

}  // namespace

bool loadPNG(TinctImage& image, const TinctIOCallbacks& io, void* handle, int32_t, uint32_t flags,
             void* userData) {
  const LoadContext& context = LoadContext::of(userData);
  StbStream stream = {&io, handle};
  const bool fileIs16Bit = stbi_is_16_bit_from_callbacks(&kStbCallbacks, &stream) == 1;
  if (loadFlagsConflict(flags)) return image.fail(errors::invalidFlags);
  int32_t requested = 0;
  const bool grey = flags & LoadFlags::greyscale, colour = flags & LoadFlags::rgb;
  const bool alpha = flags & LoadFlags::alpha, noAlpha = flags & LoadFlags::noAlpha;
  if (grey && alpha) requested = 2;
  if (grey && noAlpha) requested = 1;
  if (colour && alpha) requested = 4;
  if (colour && noAlpha) requested = 3;
  const ChunkFacts chunks = scanChunks(io, handle);
  if (chunks.malformed) return image.fail(errors::decodingFailed);
  if (chunks.dataPastEnd || chunks.chunkTooLong) {
    context.noteReason(chunks.chunkTooLong ? kChunkTooLongReason : kDataPastEndReason);
    return image.fail(errors::decodingFailed);
  }
  stream.hiddenStart = chunks.emptyDataStart;
  stream.hiddenBytes = chunks.emptyDataBytes;
  if (io.seek(handle, 0, 0) != 0) return image.fail(errors::io);
  const bool sixteen = (flags & LoadFlags::sixteenBit) || (fileIs16Bit && !(flags & LoadFlags::eightBit));
  const HeaderDemands demands = readHeaderDemands(io, handle, sixteen);
  if (!demands.fitsStream) return image.fail(errors::decodingFailed);
  if (!context.budget.admits(demands.pixels, demands.workingBytes)) {
    context.noteReason(kOverBudgetReason);
    return image.fail(errors::outOfMemory);
  }

  int width = 0, height = 0, fileChannels = 0;
  DecodedPixels pixels;
  pixels.block = sixteen ? static_cast<void*>(stbi_load_16_from_callbacks(
                               &kStbCallbacks, &stream, &width, &height, &fileChannels, requested))
                         : static_cast<void*>(stbi_load_from_callbacks(
                               &kStbCallbacks, &stream, &width, &height, &fileChannels, requested));
  if (!pixels.block) return image.fail(errors::decodingFailed);
  const int32_t channels = requested ? requested : fileChannels;
  static constexpr int32_t kEight[4] = {PixelType::l8, PixelType::la8, PixelType::rgb8, PixelType::rgba8};
  static constexpr int32_t kSixteen[4] = {PixelType::l16, PixelType::la16, PixelType::rgb16, PixelType::rgba16};
  if (channels < 1 || channels > 4) {
    std::free(pixels.block);
    return image.fail(errors::decodingFailed);
  }
  pixels.width = width;
  pixels.height = height;
  pixels.type = sixteen ? kSixteen[channels - 1] : kEight[channels - 1];
  pixels.pitch = width * channels * (sixteen ? 2 : 1);  // stb limits width to 2^24
  pixels.pixelAspectRatio = chunks.aspectRatio;
  pixels.dpi = chunks.dpi;
  return deliverDecoded(image, pixels, flags, context);
}

bool detectPNG(const TinctIOCallbacks& io, void* handle) {
  return probeSignature(io, handle, kSignature, sizeof(kSignature));
}

uint8_t* writePNGToMemory(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height,
                          int32_t channels, bool sixteenBit, int32_t filterType, int32_t level,
                          size_t* outLength) {
  *outLength = 0;
  if (!pixels || width <= 0 || height <= 0 || channels < 1 || channels > 4) return nullptr;
  const int32_t bytesPerPixel = channels * (sixteenBit ? 2 : 1);
  const uint64_t rowBytes = uint64_t(width) * uint64_t(bytesPerPixel);
  const uint64_t filteredBytes = (rowBytes + 1) * uint64_t(height);
  // zlib's lengths are 32-bit on Windows; PNG chunk lengths are below 2^31.
  const uint64_t absPitch = pitch < 0 ? uint64_t(-int64_t(pitch)) : uint64_t(pitch);
  if (filteredBytes > 0x40000000 || absPitch < rowBytes || absPitch * uint64_t(height) > 0x7FFFFFFF) {
    return nullptr;
  }

  // 16-bit samples are written big-endian; the filter then works on bytes.
  const uint8_t* source = pixels;
  int32_t stride = pitch;
  uint8_t* bigEndian = nullptr;
  if (sixteenBit) {
    bigEndian = static_cast<uint8_t*>(std::malloc(size_t(rowBytes * uint64_t(height))));
    if (!bigEndian) return nullptr;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = pixels + int64_t(y) * pitch;
      uint8_t* dst = bigEndian + uint64_t(y) * rowBytes;
      for (uint64_t i = 0; i < rowBytes; i += 2) {
        uint16_t v;
        std::memcpy(&v, row + i, 2);
        dst[i] = uint8_t(v >> 8);
        dst[i + 1] = uint8_t(v);
      }
    }
    source = bigEndian;
    stride = int32_t(rowBytes);
  }

  auto* filtered = static_cast<uint8_t*>(std::malloc(size_t(filteredBytes)));
  auto* trial = static_cast<signed char*>(std::malloc(size_t(rowBytes)));
  const uLong bound = filtered && trial ? compressBound(uLong(filteredBytes)) : 0;
  auto* file = bound ? static_cast<uint8_t*>(std::malloc(size_t(bound) + 57)) : nullptr;
  if (!file) {
    std::free(bigEndian);
    std::free(filtered);
    std::free(trial);
    std::free(file);
    return nullptr;
  }
  auto* rowPixels = const_cast<unsigned char*>(source);
  const bool adaptive = filterType < 0 || filterType > 4;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = filtered + uint64_t(y) * (rowBytes + 1);
    int32_t chosen = filterType;
    if (adaptive) {
      // The type whose bytes, read as signed, have the smallest absolute sum; ties keep the lower.
      uint64_t best = UINT64_MAX;
      for (int32_t type = 0; type < 5; ++type) {
        tinctFilterPngRow(rowPixels, stride, width, height, y, bytesPerPixel, type, trial);
        uint64_t sum = 0;
        for (uint64_t i = 0; i < rowBytes; ++i) sum += uint64_t(trial[i] < 0 ? -trial[i] : trial[i]);
        if (sum < best) {
          best = sum;
          chosen = type;
        }
      }
    }
    out[0] = uint8_t(chosen);
    tinctFilterPngRow(rowPixels, stride, width, height, y, bytesPerPixel, chosen,
                      reinterpret_cast<signed char*>(out + 1));
  }
  std::free(bigEndian);
  std::free(trial);

  const int zlibLevel = level < 0 ? 6 : level > 9 ? 9 : level;
  uLongf compressedBytes = bound;
  const bool compressed = compress2(file + 41, &compressedBytes, filtered, uLong(filteredBytes),
                                    zlibLevel) == Z_OK;
  std::free(filtered);
  if (!compressed) {
    std::free(file);
    return nullptr;
  }
  // The compressed stream sits where the IDAT data goes; the chunks are built around it.
  uint8_t ihdr[13];
  putBE32(ihdr, uint32_t(width));
  putBE32(ihdr + 4, uint32_t(height));
  static constexpr uint8_t kColourType[4] = {0, 4, 2, 6};
  ihdr[8] = sixteenBit ? 16 : 8;
  ihdr[9] = kColourType[channels - 1];
  ihdr[10] = ihdr[11] = ihdr[12] = 0;
  uint8_t* out = file;
  std::memcpy(out, kSignature, 8);
  out += 8;
  appendChunk(out, "IHDR", ihdr, 13);
  // IDAT in place: its data already lies at file + 41.
  frameChunk(out, "IDAT", uint32_t(compressedBytes));
  appendChunk(out, "IEND", nullptr, 0);
  *outLength = size_t(out - file);
  return file;
}

bool savePNG(const TinctImage& image, const TinctIOCallbacks& io, void* handle, int32_t imageIndex,
             uint32_t flags) {
  bool sixteenBit = false;
  const int32_t channels = image.type >= 0 ? savedChannels(image.type, &sixteenBit) : 0;
  if (imageIndex != 0 || channels == 0 || !image.data) return false;
  const int32_t filterType = (flags & 0x10) ? 0 : -1;
  const int32_t level = (flags & 15) ? int32_t(flags & 15) - 1 : 5;
  size_t length = 0;
  uint8_t* file = writePNGToMemory(image.data, image.pitch, image.width, image.height, channels,
                                   sixteenBit, filterType, level, &length);
  if (!file) return false;
  const bool written = io.write(file, 1, length, handle) == length;
  std::free(file);
  return written;
}

}  // namespace tinct::plugins
