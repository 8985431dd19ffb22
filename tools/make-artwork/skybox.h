#pragma once
// The environment the reflections sample: a soft studio, dark floor, light ceiling and a
// few bright panels, as 8-bit RGB rows.
#include <cstdint>
#include <vector>

namespace artwork {

inline constexpr int32_t kSkyboxWidth = 1024, kSkyboxHeight = 768;

std::vector<uint8_t> drawSkybox();

}  // namespace artwork
