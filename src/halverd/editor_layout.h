#pragma once
// The editor's controls on its 824 x 584 design canvas. The editor's reflow scales these
// rectangles to the window, and the artwork generator draws every well, cap, recess and
// scale from the same numbers, so a control can never drift from what lies under it.
#include <array>
#include <cstdint>
#include <iterator>

#include "halverd/design_rect.h"
#include "halverd/halverd_param.h"
#include "halverd/knob_looks.h"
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

// What a row of the control table creates.
enum class Widget : uint8_t {
  logo, slider, knob, monoSwitch, enableSwitch, bendSwitch, xyPad, dropdown, waveDropdown, predelayButtons,
  roomButtons, phase, panorama
};

// A condition of a knob: touching the knob sets `parameter` to `value`.
struct Condition {
  int32_t parameter = -1;  // -1: none
  int32_t value = 0;
};

// One control of the editor, in the order the editor creates them (the order they draw in
// at equal z order).
struct Control {
  const char* name;
  Widget widget;
  std::array<int32_t, 4> parameters;  // its own first, then the others it shows; -1 fills
  DesignRect rect;
  const looks::KnobLook* look = nullptr;  // knobs
  float wheelSteps = 0;                   // knobs: notches over the range; 0 keeps the look's
  std::array<Condition, 2> conditions{};  // a knob with conditions forces them when touched
  int32_t zOrder = 0;
};

inline constexpr int32_t kNone = -1;

inline constexpr Control kControls[] = {
    {"logo", Widget::logo, {kNone, kNone, kNone, kNone}, {7, 536, 50, 574}},
    {"Output Level", Widget::slider, {kOutputLevel, kNone, kNone, kNone}, {743, 11, 775, 157}},
    {"Stereo Width", Widget::knob, {kStereoWidth, kNone, kNone, kNone}, {117, 35, 231, 149}, &looks::kLookA, 20},
    {"Tilt Filter", Widget::knob, {kTiltFilter, kNone, kNone, kNone}, {599, 35, 713, 149}, &looks::kLookA, 24},
    {"Global Amount", Widget::knob, {kGlobalAmount, kNone, kNone, kNone}, {696, 322, 796, 422}, &looks::kLookB, 10},
    {"Reverb Decay", Widget::knob, {kReverbDecay, kNone, kNone, kNone}, {28, 322, 128, 422}, &looks::kLookB, 0,
     {{{kReverbEnable, 1}}}},
    {"Check Mono", Widget::monoSwitch, {kCheckMono, kNone, kNone, kNone}, {530, 80, 553, 105}},
    {"Delay Enable", Widget::enableSwitch, {kDelayEnable, kNone, kNone, kNone}, {793, 176, 817, 200}},
    {"XY pad", Widget::xyPad, {kFeedback, kDelayMix, kDelayEnable, kNone}, {561, 196, 636, 271}},
    {"Delay Time", Widget::knob, {kDelayTime, kNone, kNone, kNone}, {751, 210, 807, 266}, &looks::kLookC1, 0,
     {{{kDelayEnable, 1}, {kDelaySync, 0}}}},
    {"Delay Sync", Widget::dropdown, {kDelaySync, kNone, kNone, kNone}, {693, 196, 738, 486}, nullptr, 0, {}, 2},
    {"Delay Low Cut", Widget::knob, {kDelayLowCut, kNone, kNone, kNone}, {646, 242, 684, 280}, &looks::kLookD1Cut,
     15, {{{kDelayEnable, 1}}}},
    {"Delay High Cut", Widget::knob, {kDelayHighCut, kNone, kNone, kNone}, {697, 242, 735, 280}, &looks::kLookD1, 15,
     {{{kDelayEnable, 1}}}},
    {"Delay Diffusion", Widget::knob, {kDelayDiffusion, kNone, kNone, kNone}, {646, 189, 684, 227}, &looks::kLookD1,
     10, {{{kDelayEnable, 1}, {kReverbEnable, 1}}}},
    {"Reverb Enable", Widget::enableSwitch, {kReverbEnable, kNone, kNone, kNone}, {7, 176, 31, 200}},
    {"Room Size", Widget::knob, {kRoomSize, kNone, kNone, kNone}, {191, 210, 247, 266}, &looks::kLookC1, 20,
     {{{kReverbEnable, 1}}}},
    {"Predelay Time", Widget::knob, {kPredelayTime, kNone, kNone, kNone}, {55, 454, 111, 510}, &looks::kLookC2, 50,
     {{{kReverbEnable, 1}, {kPredelayMode, kPredelayManual}}}},
    {"Reverb Late Mix", Widget::knob, {kReverbLateMix, kNone, kNone, kNone}, {144, 313, 200, 369}, &looks::kLookC2, 10,
     {{{kReverbEnable, 1}}}},
    {"Predelay Mode", Widget::predelayButtons, {kPredelayMode, kReverbEnable, kNone, kNone}, {17, 431, 45, 511}},
    {"Pan > Delay", Widget::knob, {kPanDelay, kNone, kNone, kNone}, {570, 350, 608, 388}, &looks::kLookD2},
    {"Pan > Level", Widget::knob, {kPanLevel, kNone, kNone, kNone}, {607, 405, 645, 443}, &looks::kLookD2},
    {"Pan > Spectral", Widget::knob, {kPanSpectral, kNone, kNone, kNone}, {627, 466, 665, 504}, &looks::kLookD2},
    {"Far > Width", Widget::knob, {kFarWidth, kNone, kNone, kNone}, {216, 350, 254, 388}, &looks::kLookD2},
    {"Far > Early", Widget::knob, {kFarEarly, kNone, kNone, kNone}, {159, 466, 197, 504}, &looks::kLookD2, 0,
     {{{kReverbEnable, 1}}}},
    {"Far > Late Mix", Widget::knob, {kFarLateMix, kNone, kNone, kNone}, {179, 405, 217, 443}, &looks::kLookD2, 0,
     {{{kReverbEnable, 1}}}},
    {"phase display", Widget::phase, {kNone, kNone, kNone, kNone}, {348, 22, 476, 151}},
    {"panorama", Widget::panorama, {kPan, kFar, kTiltFilter, kOutputLevel}, {207, 328, 615, 555}},
    {"Room Algorithm", Widget::roomButtons, {kRoomAlgorithm, kReverbEnable, kNone, kNone}, {16, 208, 130, 284}},
    {"Room Bass", Widget::knob, {kRoomBass, kNone, kNone, kNone}, {137, 241, 175, 279}, &looks::kLookD3, 0,
     {{{kReverbEnable, 1}}}},
    {"Room Tail", Widget::knob, {kRoomTail, kNone, kNone, kNone}, {137, 185, 175, 223}, &looks::kLookD3, 0,
     {{{kReverbEnable, 1}}}},
    {"LFO Phase", Widget::knob, {kLfoPhase, kNone, kNone, kNone}, {396, 260, 428, 292}, &looks::kLookD4},
    {"LFO > Pan", Widget::knob, {kLfoPan, kNone, kNone, kNone}, {499, 257, 531, 289}, &looks::kLookD4},
    {"LFO > Far", Widget::knob, {kLfoFar, kNone, kNone, kNone}, {293, 257, 325, 289}, &looks::kLookD4},
    {"LFO > Gain", Widget::knob, {kLfoGain, kNone, kNone, kNone}, {344, 257, 376, 289}, &looks::kLookD4},
    {"LFO > Tilt", Widget::knob, {kLfoTilt, kNone, kNone, kNone}, {448, 257, 480, 289}, &looks::kLookD4},
    {"LFO Tempo", Widget::dropdown, {kLfoTempo, kNone, kNone, kNone}, {303, 211, 359, 561}, nullptr, 0, {}, 2},
    {"LFO Wave", Widget::waveDropdown, {kLfoWave, kNone, kNone, kNone}, {465, 211, 521, 461}, nullptr, 0, {}, 2},
    {"LFO Freq", Widget::knob, {kLfoFreq, kNone, kNone, kNone}, {381, 192, 443, 254}, &looks::kLookC3, 0,
     {{{kLfoTempo, 0}}}},
    {"Circuit Bend RmulDry", Widget::bendSwitch, {kCircuitBendRmulDry, kNone, kNone, kNone}, {699, 500, 709, 510}},
    {"Circuit Bend swapLR", Widget::bendSwitch, {kCircuitBendSwapLR, kNone, kNone, kNone}, {735, 498, 745, 508}},
    {"Circuit Bend IDx80", Widget::bendSwitch, {kCircuitBendIDx80, kNone, kNone, kNone}, {720, 509, 730, 519}},
    {"Circuit Bend R/8", Widget::bendSwitch, {kCircuitBendR8, kNone, kNone, kNone}, {762, 509, 772, 519}},
    {"Circuit Bend noPgPg", Widget::bendSwitch, {kCircuitBendNoPgPg, kNone, kNone, kNone}, {799, 498, 809, 508}},
    {"Circuit Bend D/8", Widget::bendSwitch, {kCircuitBendD8, kNone, kNone, kNone}, {776, 509, 786, 519}},
};
inline constexpr int32_t kControlCount = int32_t(std::size(kControls));

// The row of the first control that shows `parameter`, or -1.
constexpr int32_t controlOf(int32_t parameter) {
  for (int32_t i = 0; i < kControlCount; ++i)
    for (int32_t p : kControls[i].parameters)
      if (p == parameter && p != kNone) return i;
  return -1;
}
// The design rectangle of the first control that shows `parameter`.
constexpr const DesignRect& rectOf(int32_t parameter) { return kControls[controlOf(parameter)].rect; }
// The design rectangle of the first control of this kind.
constexpr const DesignRect& rectOf(Widget widget) {
  int32_t i = 0;
  while (kControls[i].widget != widget) ++i;
  return kControls[i].rect;
}

// The line under the stereo field that names the control under the mouse.
inline constexpr DesignRect kHintLine{291, 556, 531, 579};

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
// The rooms' buttons, in their wheel order: the caps' reading order.
inline constexpr std::array<PushButton, kRoomCount> kRoomAlgorithmButtons = [] {
  std::array<PushButton, kRoomCount> buttons{};
  for (int32_t r = 0; r < kRoomCount; ++r)
    buttons[size_t(kRooms[r].wheelStep)] = {kRooms[r].button, r, kRooms[r].label};
  return buttons;
}();

// The resize handle's size in window pixels, at every scale.
inline constexpr int32_t kResizerSize = 28;

}  // namespace halverd::layout
