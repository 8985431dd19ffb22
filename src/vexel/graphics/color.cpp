/*
 * Converts tagged colours between representations, with float RGBA as the common middle form.
 * convertTo has toRGBAf widen the source, by way of hslToRGB for HSLA, then narrows integer
 * targets through roundChannel. Float targets are not clamped, so out-of-range channels survive
 * there.
 */
#include "vexel/graphics/color.h"

#include <algorithm>
#include <cmath>

#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"

namespace vexel::graphics {
namespace {

// trunc(c * scale + 0.5) saturated to 0..scale; NaN gives 0.
template <typename Int>
Int roundChannel(float c, float scale) {
  const int32_t v = saturateCast<int32_t>(c * scale + 0.5f);
  return Int(std::clamp<int32_t>(v, 0, int32_t(scale)));
}

// CSS Color 4 HSL to RGB, hue first brought to whole degrees in 0..359.
RGBAf hslToRGB(RGBAf hsla) {
  // Adding 360 before the cast keeps slightly negative hues positive, so truncation rounds them
  // properly: -30.2 gives 330.3, then 330. 359.6 wraps to 0.
  int32_t hue = saturateCast<int32_t>(hsla.r + 360.0f + 0.5f) % 360;
  // % keeps the sign of its left operand, so hues far below -360 still need this.
  if (hue < 0) hue += 360;
  const float s = hsla.g;
  const float l = hsla.b;
  const float a = s * std::min(l, 1.0f - l);
  // Offsets 0, 8 and 4 select red, green and blue. At hue 120, green has k = 0 and yields l + a;
  // red has k = 4 and yields l - a.
  auto channel = [&](float n) {
    const float k = std::fmod(n + float(hue) / 30.0f, 12.0f);
    return l - a * std::max(-1.0f, std::min({k - 3.0f, 9.0f - k, 1.0f}));
  };
  return {channel(0.0f), channel(8.0f), channel(4.0f), hsla.a};
}

}  // namespace

Color Color::toRGBAf() const {
  switch (kind) {
    case ColorKind::rgba8: {
      const RGBA8 c = asRGBA8();
      return fromRGBAf({c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f});
    }
    case ColorKind::rgba16: {
      const RGBA16 c = asRGBA16();
      return fromRGBAf({c.r / 65535.0f, c.g / 65535.0f, c.b / 65535.0f, c.a / 65535.0f});
    }
    case ColorKind::rgbaf32:
      return *this;
    case ColorKind::hsla:
      return fromRGBAf(hslToRGB(asHSLA()));
    default:
      fatalTrap("Color: unknown colour kind");
  }
}

Color Color::convertTo(int32_t targetKind) const {
  // HSLA is a valid target only here, as an unchanged copy.
  if (targetKind == kind && targetKind >= ColorKind::rgba8 && targetKind <= ColorKind::hsla) return *this;
  const RGBAf f = toRGBAf().asRGBAf();
  switch (targetKind) {
    case ColorKind::rgba8:
      return fromRGBA8({roundChannel<uint8_t>(f.r, 255.0f), roundChannel<uint8_t>(f.g, 255.0f),
                        roundChannel<uint8_t>(f.b, 255.0f), roundChannel<uint8_t>(f.a, 255.0f)});
    case ColorKind::rgba16:
      return fromRGBA16({roundChannel<uint16_t>(f.r, 65535.0f), roundChannel<uint16_t>(f.g, 65535.0f),
                         roundChannel<uint16_t>(f.b, 65535.0f), roundChannel<uint16_t>(f.a, 65535.0f)});
    case ColorKind::rgbaf32:
      return fromRGBAf(f);
    default:
      fatalTrap("Color: no conversion to this kind");
  }
}

}  // namespace vexel::graphics
