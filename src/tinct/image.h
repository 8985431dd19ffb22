#pragma once
// The decoded-image record, its pixel types and storage layouts. The library reports
// every failure through a success flag plus one of the fixed texts below, left in
// the record; it never throws and a failed allocation is reported, not fatal.
#include <cstddef>
#include <cstdint>

namespace tinct {

namespace PixelType {
enum : int32_t {
  none = -1,
  l8 = 0, l16, lf32,
  la8, la16, laf32,
  lap8, lap16, lapf32,
  rgb8, rgb16, rgbf32,
  rgba8, rgba16, rgbaf32,
  rgbap8, rgbap16, rgbapf32,
  count
};
}  // namespace PixelType

// Low half of the flags word: guarantees about the storage of the pixels.
namespace LayoutConstraints {
inline constexpr uint32_t multiplicityMask = 0x3;         // groups of 1 << v pixels
inline constexpr uint32_t trailingPixelsShift = 2;        // (1 << v) - 1 pixels
inline constexpr uint32_t trailingPixelsMask = 0xC;
inline constexpr uint32_t scanlineAlignmentShift = 4;     // 1 << v bytes
inline constexpr uint32_t scanlineAlignmentMask = 0x70;
inline constexpr uint32_t borderWidthShift = 7;           // v pixels on every side
inline constexpr uint32_t borderWidthMask = 0x180;
inline constexpr uint32_t bottomUp = 0x200;
inline constexpr uint32_t topDown = 0x400;
inline constexpr uint32_t gapless = 0x800;
inline constexpr uint32_t all = 0xFFF;
}  // namespace LayoutConstraints

// High half of the flags word: what a load should deliver.
namespace LoadFlags {
inline constexpr uint32_t greyscale = 0x10000;
inline constexpr uint32_t alpha = 0x20000;
inline constexpr uint32_t noAlpha = 0x40000;
inline constexpr uint32_t rgb = 0x80000;
inline constexpr uint32_t eightBit = 0x100000;
inline constexpr uint32_t sixteenBit = 0x200000;
inline constexpr uint32_t float32 = 0x400000;
inline constexpr uint32_t premultiplied = 0x1000000;
inline constexpr uint32_t straightAlpha = 0x2000000;
}  // namespace LoadFlags

// The fixed texts; callers compare them by content, the library hands out these pointers.
namespace errors {
inline constexpr char uninitialized[] = "Uninitialized image";
inline constexpr char noType[] = "Image has no type";
inline constexpr char unidentified[] = "Unidentified image format";
inline constexpr char notInThisBuild[] = "Cannot decode this image format in this build";
inline constexpr char io[] = "I/O failure while decoding image";
inline constexpr char decodeAllocation[] = "Allocation failure while decoding image";
inline constexpr char decodingFailed[] = "Image decoding failed";
inline constexpr char invalidFlags[] = "Invalid image decoding flags";
inline constexpr char sizeLimit[] = "Can't have an image that exceeds Tinct size limitations";
inline constexpr char componentCount[] = "Invalid number of component for image";
inline constexpr char outOfMemory[] = "Out of memory";
inline constexpr char unsupportedConversion[] = "Unsupported image pixel type conversion";
}  // namespace errors

// Largest width or height the library accepts.
inline constexpr int64_t kMaxImageDimension = 16777216;
inline constexpr int32_t kMaxLayers = 0x3FFFFF;
inline constexpr uint64_t kMaxStorageBytes = uint64_t(32) << 30;

inline bool exceedsSizeLimit(int64_t width, int64_t height) {
  return width < 0 || height < 0 || width > kMaxImageDimension || height > kMaxImageDimension;
}

// What one decode may take. A few bytes of header can ask for gigabytes and seconds of
// work, so every decoder compares the header's demands with the budget before it allocates
// for them and refuses a stream over budget with "Out of memory". The defaults leave room
// for the editor's largest maps (1648 x 1168) many times over.
struct DecodeBudget {
  uint64_t maxPixels = uint64_t(64) << 20;
  // Everything the decoder holds at once that the header sizes, the output included.
  uint64_t maxWorkingBytes = uint64_t(512) << 20;

  bool admits(uint64_t pixels, uint64_t workingBytes) const {
    return pixels <= maxPixels && workingBytes <= maxWorkingBytes;
  }
};

// What a load can tell beyond the record's fixed text, for tools and logs.
struct LoadReport {
  const char* reason = nullptr;  // the decoder's own reason for a refusal, when it has one
  bool truncated = false;        // the data ended early; the rest of the image is fill
};

// Plain record: a fresh one equals the initial values below. It never frees anything by
// itself; whoever keeps the pixels takes `allocation` and frees it with free().
struct TinctImage {
  int32_t type = PixelType::none;
  uint16_t layout = 0;
  uint8_t* data = nullptr;
  void* allocation = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t layers = 0;
  int32_t pitch = 0;
  int32_t layerOffset = 0;
  const char* errorMessage = errors::uninitialized;
  float pixelAspectRatio = -1.0f;
  float dpi = -1.0f;

  // Frees the previous pixels, identifies the format and decodes within the budget; true
  // when the record holds a valid image (errorMessage is null). The report is optional.
  bool loadFromMemory(size_t size, const void* bytes, uint32_t flags,
                      const DecodeBudget& budget = DecodeBudget(), LoadReport* report = nullptr);
  // Reshapes the pixels into the type and the constraints (low 16 bits of flags).
  bool convertTo(int32_t targetType, uint32_t flags);
  // The constraints the present storage meets; only for a record with pixels.
  uint16_t satisfiedConstraints() const;
  // Frees the pixels and leaves the record without type.
  void clear();
  // Sets the failure state: no type and the given text.
  bool fail(const char* text);
};

// Per-type facts; -1 or a value above 17 is a fatal trap.
int32_t pixelTypeBytes(int32_t type);
int32_t pixelTypeChannels(int32_t type);

struct PixelStorage {
  uint8_t* data = nullptr;
  void* block = nullptr;
  int32_t pitch = 0;
  int32_t layerOffset = 0;
};

// Allocates uncleared storage under the constraints, with leadingBytes of room at the
// start of the block; false (nothing allocated) when a limit is exceeded or malloc fails.
bool allocatePixelStorage(int32_t type, int32_t layers, int32_t width, int32_t height,
                          uint32_t constraints, size_t leadingBytes, PixelStorage* out);

// True when storage satisfying `have` meets every guarantee of `want`.
bool constraintsSatisfy(uint32_t have, uint32_t want);

// The type a load delivers from a decoder's native type; -1 for a conflicting word.
int32_t applyLoadFlags(int32_t nativeType, uint32_t flags);
bool loadFlagsConflict(uint32_t flags);

}  // namespace tinct
