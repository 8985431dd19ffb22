#pragma once
// The console as the plug-in's editor shows it: theme 14 with its slightly translucent
// background, and the console widget's screen effects.
#include "halverd/textmode.h"

namespace halverd {

inline constexpr RGBA8 kEditorTheme[kPaletteSize] = {
    {14, 12, 10, 245},    {79, 43, 38, 255},    {100, 130, 88, 255},  {255, 198, 147, 255},
    {77, 74, 106, 255},   {108, 94, 134, 255},  {125, 154, 154, 255}, {100, 96, 88, 255},
    {60, 61, 61, 255},    {255, 173, 130, 255}, {143, 187, 126, 255}, {255, 230, 167, 255},
    {183, 187, 222, 255}, {168, 146, 208, 255}, {207, 255, 255, 255}, {255, 246, 227, 255},
};

inline TextConsoleOptions editorConsoleOptions() {
  TextConsoleOptions o;
  o.outputMode = 1;
  o.partialUpdates = true;
  o.blinkPeriodMs = 1000.0;
  o.crtSignal = true;
  o.vignette = true;
  o.vignetteRadius = 1.05f;
  o.vignetteAmount = 0.35f;
  o.vignetteColour = {0, 0, 20, 255};
  return o;
}

inline void applyEditorLook(TextConsole& console) {
  console.setOptions(editorConsoleOptions());
  for (int32_t i = 0; i < kPaletteSize; ++i) console.setPaletteEntry(i, kEditorTheme[i]);
}

}  // namespace halverd
