#pragma once
// Ranges the reverb's delay structures are sized for. The engine clamps what it reads
// from the parameters; a slip past that stops the checked builds and is clamped in
// release builds (vexel/core/guard.h), so no block reads outside its lines.
#include <cstdint>

#include "vexel/core/guard.h"

namespace halverd {

inline constexpr float kMinRoomSize = 0.2f;  // "Room Size" 20 %
inline constexpr float kMaxRoomSize = 1.5f;  // "Room Size" 150 %, the size every reset uses

// Slack for the rounding of a clamped percentage times 0.01.
inline constexpr float kRangeSlack = 1e-4f;

// The value itself within the slack; NaN fails too.
inline float requireInRange(float value, float lo, float hi, const char* what) {
  if (value >= lo * (1.0f - kRangeSlack) && value <= hi * (1.0f + kRangeSlack)) return value;
  return vexel::guardRange(value, lo, hi, what);
}

inline float requireRoomSize(float roomSize, float maxSize) {
  return requireInRange(roomSize, kMinRoomSize, maxSize, "reverb: room size outside the range the lines are sized for");
}

inline int32_t requireFrames(int32_t frames, int32_t maxFrames) {
  return frames > maxFrames ? vexel::guardRange(frames, INT32_MIN, maxFrames, "reverb: chunk longer than the reset's maximum")
                            : frames;
}

}  // namespace halverd
