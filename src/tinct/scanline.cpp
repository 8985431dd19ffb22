#include "tinct/scanline.h"

#include <array>
#include <cstring>
#include <utility>

#include "tinct/image.h"
#include "vexel/core/alloc.h"

namespace tinct {
namespace {

// A type is group x 3 + depth; groups 0 l, 1 la, 2 lap, 3 rgb, 4 rgba, 5 rgbap.
template <int32_t T>
struct Traits {
  static constexpr int32_t group = T / 3;
  static constexpr int32_t depth = T % 3;  // 0: 8-bit, 1: 16-bit, 2: float
  static constexpr bool colour = group >= 3;
  static constexpr bool hasAlpha = group % 3 != 0;
  static constexpr bool premultiplied = group % 3 == 2;
  static constexpr int32_t channels = (colour ? 3 : 1) + (hasAlpha ? 1 : 0);
  static constexpr int32_t sampleBytes = depth == 0 ? 1 : depth == 1 ? 2 : 4;
  static constexpr float scale = depth == 0 ? 255.0f : depth == 1 ? 65535.0f : 1.0f;
};

template <int32_t Depth>
inline float readSample(const uint8_t* p) {
  if constexpr (Depth == 0) {
    return float(*p);
  } else if constexpr (Depth == 1) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return float(v);
  } else {
    float v;
    std::memcpy(&v, p, 4);
    return v;
  }
}

// trunc(y) of y = x * scale + 0.5, saturated to the sample range; NaN gives 0.
template <int32_t Depth>
inline void writeQuantised(uint8_t* p, float y) {
  if constexpr (Depth == 2) {
    std::memcpy(p, &y, 4);
  } else {
    constexpr float top = Depth == 0 ? 255.0f : 65535.0f;
    uint32_t q = 0;
    if (y >= top) {
      q = uint32_t(top);
    } else if (y >= 1.0f) {
      q = uint32_t(y);
    }
    if constexpr (Depth == 0) {
      *p = uint8_t(q);
    } else {
      const uint16_t v = uint16_t(q);
      std::memcpy(p, &v, 2);
    }
  }
}

template <int32_t T>
inline float quantiseArgument(float x) {
  if constexpr (Traits<T>::depth == 2) {
    return x;
  } else {
    return x * Traits<T>::scale + 0.5f;
  }
}

template <int32_t T>
void rowToF32(const uint8_t* src, uint8_t* dst, int32_t width) {
  using Tr = Traits<T>;
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t* p = src + size_t(x) * Tr::channels * Tr::sampleBytes;
    float c[3];
    for (int32_t i = 0; i < (Tr::colour ? 3 : 1); ++i) {
      c[i] = readSample<Tr::depth>(p + i * Tr::sampleBytes);
      if constexpr (Tr::depth != 2) c[i] = c[i] / Tr::scale;
    }
    if constexpr (!Tr::colour) c[1] = c[2] = c[0];
    float a = 1.0f;
    if constexpr (Tr::hasAlpha) {
      a = readSample<Tr::depth>(p + (Tr::channels - 1) * Tr::sampleBytes);
      const bool zeroAlpha = a == 0.0f;
      if constexpr (Tr::depth != 2) a = a / Tr::scale;
      if constexpr (Tr::premultiplied) {
        const float divisor = zeroAlpha ? 1.0f : a;
        for (float& v : c) v = v / divisor;
      }
    }
    const float q[4] = {c[0], c[1], c[2], a};
    std::memcpy(dst + size_t(x) * 16, q, 16);
  }
}

template <int32_t T>
void rowFromF32(const uint8_t* src, uint8_t* dst, int32_t width) {
  using Tr = Traits<T>;
  constexpr int32_t d = Tr::depth;
  for (int32_t x = 0; x < width; ++x) {
    float s[4];
    std::memcpy(s, src + size_t(x) * 16, 16);
    uint8_t* p = dst + size_t(x) * Tr::channels * Tr::sampleBytes;
    const float a = s[3];
    if constexpr (Tr::colour) {
      for (int32_t i = 0; i < 3; ++i) {
        const float v = Tr::premultiplied ? s[i] * a : s[i];
        writeQuantised<d>(p + i * Tr::sampleBytes, quantiseArgument<T>(v));
      }
    } else {
      float sum = s[0] + s[1] + s[2];
      if constexpr (Tr::premultiplied) sum = sum * a;
      const float grey = d == 2 ? sum / 3.0f : sum * Tr::scale / 3.0f + 0.5f;
      writeQuantised<d>(p, grey);
    }
    if constexpr (Tr::hasAlpha) {
      writeQuantised<d>(p + (Tr::channels - 1) * Tr::sampleBytes, quantiseArgument<T>(a));
    }
  }
}

// Float rows are accessed through memcpy: callers' rows need not be 4-byte aligned.
using ToF32 = void (*)(const uint8_t*, uint8_t*, int32_t);
using FromF32 = void (*)(const uint8_t*, uint8_t*, int32_t);

template <size_t... I>
constexpr auto makeToF32(std::index_sequence<I...>) {
  return std::array<ToF32, sizeof...(I)>{&rowToF32<int32_t(I)>...};
}
template <size_t... I>
constexpr auto makeFromF32(std::index_sequence<I...>) {
  return std::array<FromF32, sizeof...(I)>{&rowFromF32<int32_t(I)>...};
}

constexpr auto kToF32 = makeToF32(std::make_index_sequence<PixelType::count>());
constexpr auto kFromF32 = makeFromF32(std::make_index_sequence<PixelType::count>());

// The byte path, one plain loop per type so that the compiler can vectorise it.
void rowToRgba8(int32_t type, const uint8_t* src, uint8_t* dst, int32_t width) {
  const size_t n = size_t(width);
  switch (type) {
    case PixelType::l8:
      for (size_t x = 0; x < n; ++x) {
        dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = src[x];
        dst[4 * x + 3] = 255;
      }
      break;
    case PixelType::la8:
      for (size_t x = 0; x < n; ++x) {
        dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = src[2 * x];
        dst[4 * x + 3] = src[2 * x + 1];
      }
      break;
    case PixelType::rgb8:
      for (size_t x = 0; x < n; ++x) {
        dst[4 * x] = src[3 * x];
        dst[4 * x + 1] = src[3 * x + 1];
        dst[4 * x + 2] = src[3 * x + 2];
        dst[4 * x + 3] = 255;
      }
      break;
    default:
      std::memcpy(dst, src, n * 4);
      break;
  }
}

// Grey from this intermediate is its red channel, not an average.
void rowFromRgba8(const uint8_t* src, int32_t type, uint8_t* dst, int32_t width) {
  const size_t n = size_t(width);
  switch (type) {
    case PixelType::l8:
      for (size_t x = 0; x < n; ++x) dst[x] = src[4 * x];
      break;
    case PixelType::la8:
      for (size_t x = 0; x < n; ++x) {
        dst[2 * x] = src[4 * x];
        dst[2 * x + 1] = src[4 * x + 3];
      }
      break;
    case PixelType::rgb8:
      for (size_t x = 0; x < n; ++x) {
        dst[3 * x] = src[4 * x];
        dst[3 * x + 1] = src[4 * x + 1];
        dst[3 * x + 2] = src[4 * x + 2];
      }
      break;
    default:
      std::memcpy(dst, src, n * 4);
      break;
  }
}

void checkPairing(int32_t intermediateType, int32_t type) {
  if (type < 0 || type >= PixelType::count) vexel::fatalTrap("tinct: invalid pixel type");
  if (intermediateType == PixelType::rgbaf32) return;
  if (intermediateType != PixelType::rgba8) vexel::fatalTrap("tinct: invalid intermediate type");
  if (type != PixelType::l8 && type != PixelType::la8 && type != PixelType::rgb8 &&
      type != PixelType::rgba8) {
    vexel::fatalTrap("tinct: type outside the 8-bit intermediate's family");
  }
}

}  // namespace

void toIntermediate(int32_t srcType, const uint8_t* src, int32_t intermediateType, uint8_t* dst,
                    int32_t width) {
  checkPairing(intermediateType, srcType);
  if (intermediateType == PixelType::rgba8) {
    rowToRgba8(srcType, src, dst, width);
  } else {
    kToF32[size_t(srcType)](src, dst, width);
  }
}

void fromIntermediate(int32_t intermediateType, const uint8_t* src, int32_t dstType, uint8_t* dst,
                      int32_t width) {
  checkPairing(intermediateType, dstType);
  if (intermediateType == PixelType::rgba8) {
    rowFromRgba8(src, dstType, dst, width);
  } else {
    kFromF32[size_t(dstType)](src, dst, width);
  }
}

void convertScanlines(int32_t srcType, const uint8_t* src, int64_t srcPitch, int32_t dstType,
                      uint8_t* dst, int64_t dstPitch, int32_t width, int32_t rows,
                      int32_t intermediateType, uint8_t* scratch) {
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* s = src + y * srcPitch;
    uint8_t* d = dst + y * dstPitch;
    if (srcType == dstType) {
      std::memcpy(d, s, size_t(width) * size_t(pixelTypeBytes(srcType)));
    } else if (srcType == intermediateType) {
      fromIntermediate(intermediateType, s, dstType, d, width);
    } else if (dstType == intermediateType) {
      toIntermediate(srcType, s, intermediateType, d, width);
    } else {
      toIntermediate(srcType, s, intermediateType, scratch, width);
      fromIntermediate(intermediateType, scratch, dstType, d, width);
    }
  }
}

}  // namespace tinct
