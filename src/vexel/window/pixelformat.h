#pragma once
// Byte orders of the 32-bit pixels a window wants.
#include <cstdint>

#include "vexel/core/alloc.h"
#include "vexel/graphics/image.h"

namespace vexel::window {

// Byte order in memory; alpha is always 255 in delivered pixels.
namespace PixelFormat {
enum : int32_t {
  bgra = 0,
  argb = 1,
  rgba = 2,
};
}  // namespace PixelFormat

// An RGBA colour as the four bytes of a pixel in the given format (a format above 2 is
// a fatal trap).
inline graphics::RGBA8 toPixelFormat(graphics::RGBA8 c, int32_t format) {
  switch (format) {
    case PixelFormat::bgra: return {c.b, c.g, c.r, c.a};
    case PixelFormat::argb: return {c.a, c.r, c.g, c.b};
    case PixelFormat::rgba: return c;
    default: fatalTrap("unknown pixel format");
  }
}

// The RGBA colour of a pixel stored in the given format.
inline graphics::RGBA8 fromPixelFormat(graphics::RGBA8 p, int32_t format) {
  switch (format) {
    case PixelFormat::bgra: return {p.b, p.g, p.r, p.a};
    case PixelFormat::argb: return {p.g, p.b, p.a, p.r};
    case PixelFormat::rgba: return p;
    default: fatalTrap("unknown pixel format");
  }
}

}  // namespace vexel::window
