#pragma once
// Golden pictures: an RGBA8 image compared pixel for pixel with a committed PNG
// (decoded, not as a file). On a difference, or when the PNG is missing, the actual
// picture is written beside it as NAME.actual.png.
#include <cstddef>
#include <string>

#include "vexel/graphics/image.h"

namespace vexel::graphics::testing {

// png/pngSize: the golden file's bytes (embedded), null when there is none yet;
// path: where the golden file lives, for the actual picture. Empty text means equal.
std::string compareWithGolden(const ImageRef<RGBA8>& actual, const unsigned char* png, size_t pngSize,
                              const std::string& path);

}  // namespace vexel::graphics::testing
