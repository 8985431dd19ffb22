#pragma once
// The editor's controls on its 824 x 584 design canvas. The editor's reflow scales these
// rectangles to the window, and the artwork generator draws every well, cap, recess and
// scale from the same numbers, so a control can never drift from what lies under it.
#include <array>
#include <cstdint>
#include <iterator>

#include "halverd/design_rect.h"
#include "halverd/rooms.h"
#include "vexel/gui/sizeconstraints.h"

namespace halverd::layout {

inline constexpr int32_t kDesignWidth = 824;
inline constexpr int32_t kDesignHeight = 584;

// The editor's sizes: the design canvas at one of these scales.
inline constexpr float kEditorScales[] = {0.75f, 0.875f, 1.0f,  1.125f, 1.25f,  1.375f, 1.5f, 1.625f,
                                          1.75f, 1.875f, 2.0f, 2.125f, 2.25f, 2.375f, 2.5f};
inline constexpr int32_t kEditorScaleCount = int32_t(std::size(kEditorScales));

inline vexel::gui::SizeConstraints editorSizeConstraints() {
  vexel::gui::SizeConstraints c;
  c.kind = vexel::gui::SizeConstraintsKind::scaleList;
  c.defaultWidth = kDesignWidth;
  c.defaultHeight = kDesignHeight;
  c.scaleCountX = kEditorScaleCount;
  for (int32_t i = 0; i < kEditorScaleCount; ++i) c.scalesX[i] = kEditorScales[i];
  return c;
}

inline constexpr DesignRect kLogo{7, 536, 50, 574};
inline constexpr DesignRect kOutputLevel{743, 11, 775, 157};
inline constexpr DesignRect kStereoWidth{117, 35, 231, 149};
inline constexpr DesignRect kTiltFilter{599, 35, 713, 149};
inline constexpr DesignRect kGlobalAmount{696, 322, 796, 422};
inline constexpr DesignRect kReverbDecay{28, 322, 128, 422};
inline constexpr DesignRect kCheckMono{530, 80, 553, 105};
inline constexpr DesignRect kDelayEnable{793, 176, 817, 200};
inline constexpr DesignRect kXYPad{561, 196, 636, 271};
inline constexpr DesignRect kDelayTime{751, 210, 807, 266};
inline constexpr DesignRect kDelaySync{693, 196, 738, 486};
inline constexpr DesignRect kDelayLowCut{646, 242, 684, 280};
inline constexpr DesignRect kDelayHighCut{697, 242, 735, 280};
inline constexpr DesignRect kDelayDiffusion{646, 189, 684, 227};
inline constexpr DesignRect kReverbEnable{7, 176, 31, 200};
inline constexpr DesignRect kRoomSize{191, 210, 247, 266};
inline constexpr DesignRect kPredelayTime{55, 454, 111, 510};
inline constexpr DesignRect kReverbLateMix{144, 313, 200, 369};
inline constexpr DesignRect kPredelayMode{17, 431, 45, 511};
inline constexpr DesignRect kPanDelay{570, 350, 608, 388};
inline constexpr DesignRect kPanLevel{607, 405, 645, 443};
inline constexpr DesignRect kPanSpectral{627, 466, 665, 504};
inline constexpr DesignRect kFarWidth{216, 350, 254, 388};
inline constexpr DesignRect kFarEarly{159, 466, 197, 504};
inline constexpr DesignRect kFarLateMix{179, 405, 217, 443};
inline constexpr DesignRect kPhaseDisplay{348, 22, 476, 151};
inline constexpr DesignRect kPanorama{207, 328, 615, 555};
inline constexpr DesignRect kRoomAlgorithm{16, 208, 130, 284};
inline constexpr DesignRect kRoomBass{137, 241, 175, 279};
inline constexpr DesignRect kRoomTail{137, 185, 175, 223};
inline constexpr DesignRect kLfoPhase{396, 260, 428, 292};
inline constexpr DesignRect kLfoPan{499, 257, 531, 289};
inline constexpr DesignRect kLfoFar{293, 257, 325, 289};
inline constexpr DesignRect kLfoGain{344, 257, 376, 289};
inline constexpr DesignRect kLfoTilt{448, 257, 480, 289};
inline constexpr DesignRect kLfoTempo{303, 211, 359, 561};
inline constexpr DesignRect kLfoWave{465, 211, 521, 461};
inline constexpr DesignRect kLfoFreq{381, 192, 443, 254};
inline constexpr DesignRect kHintLine{291, 556, 531, 579};

// The Circuit Bend switches, parameters 38 to 43 in order.
inline constexpr DesignRect kCircuitBend[6] = {
    {699, 500, 709, 510}, {735, 498, 745, 508}, {720, 509, 730, 519},
    {762, 509, 772, 519}, {799, 498, 809, 508}, {776, 509, 786, 519},
};

// The clickable values: the parameter, the value it sets and the dot's rectangle.
struct ClickableValueSpot {
  int32_t parameter;
  float value;
  DesignRect rect;
};
inline constexpr ClickableValueSpot kClickableValues[16] = {
    {20, 100.0f, {73, 307, 83, 317}},   {15, 0.0f, {699, 406, 709, 416}},   {15, 100.0f, {783, 406, 793, 416}},
    {1, 0.0f, {115, 121, 125, 131}},    {1, 100.0f, {169, 26, 179, 36}},    {1, 200.0f, {224, 121, 234, 131}},
    {2, -6.0f, {597, 121, 607, 131}},   {2, 0.0f, {651, 26, 661, 36}},      {2, 6.0f, {705, 121, 715, 131}},
    {22, 20.0f, {188, 260, 198, 270}},  {22, 30.8f, {178, 224, 188, 234}},  {22, 55.0f, {214, 196, 224, 206}},
    {22, 97.0f, {250, 224, 260, 234}},  {22, 150.0f, {238, 260, 248, 270}}, {3, 0.0f, {548, 377, 558, 387}},
    {0, 0.0f, {263, 377, 273, 387}},
};

// Push-button rows: each button's rectangle relative to its row and the value it selects.
struct PushButton {
  DesignRect rect;
  int32_t value;
  const char* label;
};
inline constexpr std::array<PushButton, 5> kPredelayModeButtons = {{
    {{0, 0, 28, 16}, 0, "Auto"},  {{0, 16, 28, 32}, 1, "Manual"}, {{0, 32, 28, 48}, 2, "1/16"},
    {{0, 48, 28, 64}, 3, "1/8"}, {{0, 64, 28, 80}, 4, "3/16"},
}};
// The rooms' buttons, in their wheel order.
inline constexpr std::array<PushButton, kRoomCount> kRoomAlgorithmButtons = [] {
  std::array<PushButton, kRoomCount> buttons{};
  for (int32_t r = 0; r < kRoomCount; ++r) buttons[size_t(kRooms[r].wheelStep)] = {kRooms[r].button, r, kRooms[r].label};
  return buttons;
}();

// The resize handle's size in window pixels, at every scale.
inline constexpr int32_t kResizerSize = 28;

}  // namespace halverd::layout
