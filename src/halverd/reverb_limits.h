#pragma once
// Ranges the reverb's delay structures are sized for. The engine clamps what it reads
// from the parameters; the blocks stop rather than read outside their lines.
#include <cstdint>

#include "vexel/core/alloc.h"

namespace halverd {

inline constexpr float kMinRoomSize = 0.2f;  // "Room Size" 20 %
inline constexpr float kMaxRoomSize = 1.5f;  // "Room Size" 150 %, the size every reset uses

// Room sizes from a clamped 20..150 % parameter, allowing for the rounding of P x 0.01.
inline void requireRoomSize(float roomSize, float maxSize) {
  if (!(roomSize >= kMinRoomSize * 0.9999f && roomSize <= maxSize * 1.0001f))
    vexel::fatalTrap("reverb: room size outside the range the lines are sized for");
}

inline void requireFrames(int32_t frames, int32_t maxFrames) {
  if (frames > maxFrames) vexel::fatalTrap("reverb: chunk longer than the reset's maximum");
}

}  // namespace halverd
