#pragma once
// The small pictures the editor decodes beside its maps: the logo and the LFO wave menu.
#include "vexel/graphics/image.h"

namespace artwork {

inline constexpr int32_t kLogoWidth = 86, kLogoHeight = 76;
inline constexpr int32_t kWaveMenuWidth = 112, kWaveMenuHeight = 500, kWaveBandHeight = 50;

// Both draw into an image already sized and cleared to transparent.
void drawLogo(const vexel::graphics::ImageRef<vexel::graphics::RGBA8>& image);
void drawWaveMenu(const vexel::graphics::ImageRef<vexel::graphics::RGBA8>& image);

}  // namespace artwork
