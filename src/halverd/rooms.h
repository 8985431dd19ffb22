#pragma once
// The rooms of "Room Algorithm", one record each in value order: everything the engine,
// the editor and the factory presets know of a room. The count, the value texts, the
// reverb's rows and the editor's buttons all derive from this table.
#include <cstdint>
#include <iterator>
#include <string_view>

#include "halverd/design_rect.h"
#include "halverd/octave_bands.h"

namespace halverd {

// What the input and early diffusers and the late tank take from a room.
struct RoomRow {
  float inputGain;     // input diffuser all-pass gain scale
  float inputCutoff;   // Hz, input diffuser one-pole
  float earlyGain;     // early diffuser all-pass gain scale
  float sizeOffset;    // added to the tank's diffusion size
  float altitude;      // m, sets the air pressure
  float temperature;   // degrees C
  float humidity;      // as the air absorption takes it
  float modDepth;      // tank all-pass excursion factor
  float modRate;       // Hz, tank modulators
  float tankCutoff;    // Hz, one-pole inside each decay filter
};

struct RoomRecord {
  const char* label;            // the value's text
  RoomRow row;
  float wallAlpha[kBandCount];  // absorption coefficient of the walls per band
  uint32_t decaySeed;           // tank line k's decay filter detunes its crossovers from decaySeed + k
  int32_t wheelStep;            // the button's place in the caps' reading order, which the mouse wheel steps through
  layout::DesignRect button;    // the button, relative to the editor's "Room Algorithm" row
};

inline constexpr RoomRecord kRooms[] = {
    {"Dark",
     {1.28f, 2760, 1.1772f, 0.102872f, 150, 14, 0.5f, 1.36416f, 0.263027f, 13725},
     {0.03f, 0.03f, 0.03f, 0.04f, 0.06f, 0.07f, 0.07f, 0.07f},
     0, 3, {18, 38, 56, 76}},
    {"Concrete",
     {0.8672f, 17842, 1.1609f, -0.0527535f, 200, 2, 0.75f, 1.3f, 1.7378f, 14725},
     {0.01f, 0.01f, 0.02f, 0.02f, 0.02f, 0.05f, 0.05f, 0.05f},
     4, 4, {56, 38, 94, 76}},
    {"Wood",
     {1.285f, 22646, 1.36f, 0.066359f, 850, 25, 0.65f, 3.01f, 0.138038f, 12000},
     {0.18f, 0.12f, 0.10f, 0.09f, 0.10f, 0.07f, 0.07f, 0.07f},
     8, 2, {76, 0, 114, 38}},
    {"Heaven",
     {1.01f, 20244, 1.24f, -0.0148535f, 2645, -8, 0.4f, 0.68f, 3.98107f, 13038},
     {0.10f, 0.05f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f},
     12, 0, {0, 0, 38, 38}},
    {"Cave",
     {1.2425f, 17842, 1.4f, -0.0056235f, -860, 23, 0.6f, 5.0f, 0.301995f, 13510},
     {0.02f, 0.02f, 0.05f, 0.05f, 0.05f, 0.07f, 0.075f, 0.08f},
     16, 1, {38, 0, 76, 38}},
};

inline constexpr int kRoomCount = int(std::size(kRooms));

// Not constexpr, and never defined: a label that names no room does not compile.
int32_t noRoomHasThisLabel();

// The "Room Algorithm" value of the room with this label.
consteval int32_t roomNamed(std::string_view label) {
  for (int32_t r = 0; r < kRoomCount; ++r)
    if (label == kRooms[r].label) return r;
  return noRoomHasThisLabel();
}

}  // namespace halverd
