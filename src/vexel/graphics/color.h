#pragma once
// A colour tagged with its representation, and the conversions between representations
// that the gradients need.
#include <cstdint>
#include <cstring>

#include "vexel/graphics/image.h"

namespace vexel::graphics {

namespace ColorKind {
enum : int32_t {
  rgba8 = 0,    // four unsigned bytes
  rgba16 = 1,   // four unsigned 16-bit words
  rgbaf32 = 2,  // four floats, nominally 0..1
  hsla = 3,     // hue in degrees, saturation, lightness and alpha 0..1, as floats
};
}  // namespace ColorKind

struct Color {
  alignas(4) uint8_t data[16] = {};
  int32_t kind = ColorKind::rgba8;

  static Color fromRGBA8(RGBA8 c) { return make(ColorKind::rgba8, &c, sizeof c); }
  static Color fromRGBA16(RGBA16 c) { return make(ColorKind::rgba16, &c, sizeof c); }
  static Color fromRGBAf(RGBAf c) { return make(ColorKind::rgbaf32, &c, sizeof c); }
  static Color fromHSLA(float hue, float saturation, float lightness, float alpha) {
    const float v[4] = {hue, saturation, lightness, alpha};
    return make(ColorKind::hsla, v, sizeof v);
  }

  // The data read as the given representation, whatever the kind says.
  RGBA8 asRGBA8() const { return read<RGBA8>(); }
  RGBA16 asRGBA16() const { return read<RGBA16>(); }
  RGBAf asRGBAf() const { return read<RGBAf>(); }
  // Hue, saturation, lightness, alpha in r, g, b, a.
  RGBAf asHSLA() const { return read<RGBAf>(); }

  // Through float RGBA; the target may be rgba8, rgba16 or rgbaf32 (the same kind is a
  // copy). Integer channels are rounded and saturated. Other targets are fatal traps.
  Color convertTo(int32_t targetKind) const;
  // Kind rgbaf32; an unknown kind is a fatal trap.
  Color toRGBAf() const;

 private:
  static Color make(int32_t kind, const void* bytes, size_t size) {
    Color c;
    c.kind = kind;
    std::memcpy(c.data, bytes, size);
    return c;
  }
  template <typename T>
  T read() const {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
  }
};

}  // namespace vexel::graphics
