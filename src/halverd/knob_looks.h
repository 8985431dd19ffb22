#pragma once
// The editor's knob looks as values: the editor applies them to its knobs and the widget
// sheet's golden picture draws them, so the picture shows what ships. Every field a look
// sets is written out, including those equal to the knob's own defaults.
#include <cstdint>

#include "vexel/graphics/image.h"
#include "vexel/pbrwidgets/knob.h"

namespace halverd::looks {

using vexel::graphics::RGBA8;
namespace KnobStyle = vexel::pbrwidgets::KnobStyle;

inline constexpr float kPi = 3.14159265f;
inline constexpr float kAngle068 = 0.68f * kPi;            // 2.1362829
inline constexpr float kAngle07 = 0.7f * kPi;              // 2.1991148
inline constexpr float kQuarterTurnOffset = 0.7330383f;    // 42 degrees
inline constexpr float kThreeQuarterTurn = 2.35619449f;    // 135 degrees

inline constexpr RGBA8 kCream{255, 250, 235, 0};
inline constexpr RGBA8 kCyanLit{192, 245, 255, 112};
inline constexpr RGBA8 kAmberLit{254, 176, 140, 150};
inline constexpr RGBA8 kSteelUnlit{84, 85, 86, 0};
inline constexpr RGBA8 kDarkUnlit{45, 47, 49, 0};
inline constexpr RGBA8 kBrownUnlit{102, 85, 66, 0};
inline constexpr RGBA8 kLedMaterial{160, 128, 200, 255};

struct KnobLook {
  float radiusRatio;
  RGBA8 bodyDiffuse;
  RGBA8 bodyMaterial;
  int32_t style;
  int32_t ledCount;
  float ledRadiusMin, ledRadiusMax;
  RGBA8 ledDiffuseActive, ledDiffuseIdle;
  float ledDistance, ledDistanceDragged;
  uint16_t ledDepth;
  RGBA8 trailLit, trailUnlit;
  float trailRadiusMin, trailRadiusMax;
  float angleMin, angleTrailBase, angleMax;
  float dragSensitivity;
  float wheelSteps;
};

// Every look shares the amber trail below the base and the LEDs' material.
inline void applyKnobLook(vexel::pbrwidgets::UIKnob& k, const KnobLook& look) {
  k.trailLitBelowBase = kAmberLit;
  k.useTrailLitBelowBase = true;
  k.ledMaterial = kLedMaterial;
  k.radiusRatio = look.radiusRatio;
  k.bodyDiffuse = look.bodyDiffuse;
  k.bodyMaterial = look.bodyMaterial;
  k.style = look.style;
  k.ledCount = look.ledCount;
  k.ledRadiusMin = look.ledRadiusMin;
  k.ledRadiusMax = look.ledRadiusMax;
  k.ledDiffuseActive = look.ledDiffuseActive;
  k.ledDiffuseIdle = look.ledDiffuseIdle;
  k.ledDistance = look.ledDistance;
  k.ledDistanceDragged = look.ledDistanceDragged;
  k.ledDepth = look.ledDepth;
  k.trailLit = look.trailLit;
  k.trailUnlit = look.trailUnlit;
  k.trailRadiusMin = look.trailRadiusMin;
  k.trailRadiusMax = look.trailRadiusMax;
  k.angleMin = look.angleMin;
  k.angleTrailBase = look.angleTrailBase;
  k.angleMax = look.angleMax;
  k.dragSensitivity = look.dragSensitivity;
  k.wheelSteps = look.wheelSteps;
}

// A: the two large knobs of the top row.
inline constexpr KnobLook kLookA = {
    0.75f, kCream, {160, 255, 80, 255}, KnobStyle::crater, 3, 0.05f, 0.085f, {120, 120, 120, 0}, {120, 120, 120, 0},
    0.825f, 0.822f, 30000, kCyanLit, kSteelUnlit, 0.74f, 0.89f, -kAngle068, 0.0f, kAngle068, 0.25f, 30.0f};
// B: the two large knobs of the middle row.
inline constexpr KnobLook kLookB = {
    0.81f, kCream, {160, 255, 80, 255}, KnobStyle::crater, 1, 0.11f, 0.11f, {140, 140, 140, 255}, {128, 95, 40, 0},
    0.75f, 0.75f, 30000, kAmberLit, kDarkUnlit, 0.8f, 1.0f, -kAngle068, -kAngle068, kAngle068, 0.25f, 30.0f};
// C1 to C3: cylinders with a ring of thirteen LEDs.
inline constexpr KnobLook kLookC1 = {
    0.8f, kCream, {100, 255, 80, 255}, KnobStyle::cylinder, 13, 0.06f, 0.06f, {32, 32, 32, 40}, {32, 32, 32, 40},
    0.94f, 0.93f, 65000, kAmberLit, kBrownUnlit, 0.7f, 1.0f, -kThreeQuarterTurn, -kThreeQuarterTurn, kThreeQuarterTurn,
    0.2f, 30.0f};
inline constexpr KnobLook kLookC2 = {
    0.8f, kCream, {100, 255, 80, 255}, KnobStyle::cylinder, 13, 0.06f, 0.06f, {32, 32, 32, 40}, {32, 32, 32, 40},
    0.94f, 0.93f, 65000, kCyanLit, kDarkUnlit, 0.7f, 1.0f, -kThreeQuarterTurn, -kThreeQuarterTurn, kThreeQuarterTurn,
    0.2f, 30.0f};
inline constexpr KnobLook kLookC3 = {
    0.73f, kCream, {100, 255, 80, 255}, KnobStyle::cylinder, 13, 0.06f, 0.06f, {32, 32, 32, 40}, {32, 32, 32, 40},
    0.94f, 0.93f, 65000, {192, 245, 255, 60}, kSteelUnlit, 0.65f, 0.97f, -kThreeQuarterTurn, -kThreeQuarterTurn,
    kThreeQuarterTurn, 0.2f, 30.0f};
// D1 to D4: small domes with one LED.
inline constexpr KnobLook kLookD1 = {
    0.75f, kCream, {40, 192, 128, 255}, KnobStyle::dome, 1, 0.15f, 0.15f, {96, 96, 96, 150}, {96, 96, 96, 100},
    0.8f, 0.7f, 0, kAmberLit, kBrownUnlit, 0.7f, 1.0f, -kAngle07, -kAngle07, kAngle07, 0.2f, 20.0f};
// D1 with a cyan trail from its right end: the delay's low cut.
inline constexpr KnobLook kLookD1Cut = [] {
  KnobLook look = kLookD1;
  look.trailLit = kCyanLit;
  look.angleTrailBase = kAngle07;
  return look;
}();
// A full turn from -222 to +138 degrees, the base at -42.
inline constexpr KnobLook kLookD2 = {
    0.75f, {173, 173, 211, 0}, {40, 192, 128, 255}, KnobStyle::dome, 1, 0.15f, 0.15f, {96, 96, 96, 150},
    {96, 96, 96, 100}, 0.8f, 0.7f, 0, kCyanLit, kDarkUnlit, 0.7f, 1.0f, -kPi - kQuarterTurnOffset,
    -kQuarterTurnOffset, kPi - kQuarterTurnOffset, 0.2f, 20.0f};
inline constexpr KnobLook kLookD3 = {
    0.75f, kCream, {40, 192, 128, 255}, KnobStyle::dome, 1, 0.15f, 0.15f, {96, 96, 96, 150}, {96, 96, 96, 100},
    0.8f, 0.7f, 0, kCyanLit, kBrownUnlit, 0.7f, 1.0f, -kPi, 0.0f, kPi, 0.2f, 20.0f};
inline constexpr KnobLook kLookD4 = {
    0.8f, {255, 240, 217, 50}, {160, 192, 128, 255}, KnobStyle::dome, 1, 0.15f, 0.15f, {96, 96, 96, 150},
    {96, 96, 96, 100}, 0.8f, 0.7f, 0, kCyanLit, kSteelUnlit, 0.7f, 1.0f, -kPi, 0.0f, kPi, 0.2f, 20.0f};

// The nine in the order the widget sheet shows them.
inline constexpr const KnobLook* kKnobLooks[] = {&kLookA,  &kLookB,  &kLookC1, &kLookC2, &kLookC3,
                                                 &kLookD1, &kLookD2, &kLookD3, &kLookD4};

}  // namespace halverd::looks
