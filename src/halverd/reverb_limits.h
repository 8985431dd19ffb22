#pragma once
// Ranges the reverb's delay structures are sized for. The engine clamps what it reads
// from the parameters; the blocks stop rather than read outside their lines.
#include <cstdint>

#include "vexel/core/alloc.h"

namespace halverd {

inline constexpr float kMinRoomSize = 0.2f;  // "Room Size" 20 %
inline constexpr float kMaxRoomSize = 1.5f;  // "Room Size" 150 %, the size every reset uses

// Slack for the rounding of a clamped percentage times 0.01.
inline constexpr float kRangeSlack = 1e-4f;

// NaN fails too.
inline void requireInRange(float value, float lo, float hi, const char* what) {
  if (!(value >= lo * (1.0f - kRangeSlack) && value <= hi * (1.0f + kRangeSlack))) vexel::fatalTrap(what);
}

inline void requireRoomSize(float roomSize, float maxSize) {
  requireInRange(roomSize, kMinRoomSize, maxSize, "reverb: room size outside the range the lines are sized for");
}

inline void requireFrames(int32_t frames, int32_t maxFrames) {
  if (frames > maxFrames) vexel::fatalTrap("reverb: chunk longer than the reset's maximum");
}

}  // namespace halverd
