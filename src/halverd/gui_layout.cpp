// The editor's reflow: every control at its design rectangle scaled to the root's width,
// the size-dependent settings, the buttons of the two push-button rows, and the handle and
// the grading that follow the window itself. It keeps no state: a second run at the same
// size moves nothing and marks nothing.
#include "halverd/editor_layout.h"
#include "halverd/gui.h"
#include "halverd/halverd_param.h"
#include "halverd/panorama.h"
#include "halverd/phasedisplay.h"
#include "tolvar/gui/clickablevalue.h"
#include "tolvar/gui/condknob.h"
#include "tolvar/gui/dropdown.h"
#include "tolvar/gui/globalhint.h"
#include "tolvar/gui/pushradio.h"
#include "tolvar/gui/xycontroller.h"
#include "tolvar/os/console.h"
#include "vexel/core/convert.h"
#include "vexel/flatwidgets/windowresizer.h"
#include "vexel/pbrwidgets/colorcorrection.h"
#include "vexel/pbrwidgets/knob.h"
#include "vexel/pbrwidgets/logo.h"
#include "vexel/pbrwidgets/onoffswitch.h"
#include "vexel/pbrwidgets/slider.h"

namespace halverd {
namespace {

using vexel::gui::IntRect;
namespace L = layout;

// One design coordinate at scale s: the float product rounded, halves away from zero.
int32_t scaled(int32_t v, float s) { return vexel::saturateRound<int32_t>(float(v) * s); }

IntRect scaled(const L::DesignRect& r, float s) { return {scaled(r.x0, s), scaled(r.y0, s), scaled(r.x1, s), scaled(r.y1, s)}; }

// setPosition marks, stores and re-lays out only a control whose rectangle changes.
void place(vexel::gui::UIElement* control, const L::DesignRect& r, float s) { control->setPosition(scaled(r, s)); }

// A row's button i selects value i, so each cap's rectangle goes to the value its label
// names; the table lists the caps in the order the wheel steps through them.
template <size_t N>
void buttonRects(tolvar::gui::UIPushRadio* row, const std::array<L::PushButton, N>& buttons, float s) {
  IntRect rects[N];
  for (size_t i = 0; i < N; ++i) rects[size_t(buttons[i].value)] = scaled(buttons[i].rect, s);
  row->setButtonRects(int32_t(N), rects);
}

template <size_t N>
void buttonValues(tolvar::gui::UIPushRadio* row, const std::array<L::PushButton, N>& buttons) {
  int32_t values[N];
  for (size_t i = 0; i < N; ++i) values[i] = buttons[i].value;
  row->setButtonValues(int32_t(N), values);
}

}  // namespace

void HalverdGUI::onReflow() {
  const int32_t w = width(), h = height();
  // A root without area would collapse every control and give the displays no radius.
  if (w <= 0 || h <= 0) return;
  const float s = float(w) / float(sizeConstraints_.defaultWidth);

  place(c_.logo, L::kLogo, s);
  place(c_.outputLevel, L::kOutputLevel, s);
  place(c_.stereoWidth, L::kStereoWidth, s);
  place(c_.tiltFilter, L::kTiltFilter, s);
  place(c_.globalAmount, L::kGlobalAmount, s);
  place(c_.reverbDecay, L::kReverbDecay, s);
  place(c_.checkMono, L::kCheckMono, s);
  place(c_.delayEnable, L::kDelayEnable, s);
  place(c_.xyPad, L::kXYPad, s);
  place(c_.delayTime, L::kDelayTime, s);
  place(c_.delaySync, L::kDelaySync, s);
  place(c_.delayLowCut, L::kDelayLowCut, s);
  place(c_.delayHighCut, L::kDelayHighCut, s);
  place(c_.delayDiffusion, L::kDelayDiffusion, s);
  place(c_.reverbEnable, L::kReverbEnable, s);
  place(c_.roomSize, L::kRoomSize, s);
  place(c_.predelayTime, L::kPredelayTime, s);
  place(c_.reverbLateMix, L::kReverbLateMix, s);
  // The buttons first, so that the row's own reflow clips the new ones.
  buttonRects(c_.predelayMode, L::kPredelayModeButtons, s);
  buttonValues(c_.predelayMode, L::kPredelayModeButtons);
  place(c_.predelayMode, L::kPredelayMode, s);
  place(c_.panDelay, L::kPanDelay, s);
  place(c_.panLevel, L::kPanLevel, s);
  place(c_.panSpectral, L::kPanSpectral, s);
  place(c_.farWidth, L::kFarWidth, s);
  place(c_.farEarly, L::kFarEarly, s);
  place(c_.farLateMix, L::kFarLateMix, s);
  place(c_.phase, L::kPhaseDisplay, s);
  place(c_.panorama, L::kPanorama, s);
  buttonRects(c_.roomAlgorithm, L::kRoomAlgorithmButtons, s);
  place(c_.roomAlgorithm, L::kRoomAlgorithm, s);
  buttonValues(c_.roomAlgorithm, L::kRoomAlgorithmButtons);
  place(c_.roomBass, L::kRoomBass, s);
  place(c_.roomTail, L::kRoomTail, s);
  place(c_.lfoPhase, L::kLfoPhase, s);
  place(c_.lfoPan, L::kLfoPan, s);
  place(c_.lfoFar, L::kLfoFar, s);
  place(c_.lfoGain, L::kLfoGain, s);
  place(c_.lfoTilt, L::kLfoTilt, s);
  place(c_.lfoTempo, L::kLfoTempo, s);
  place(c_.lfoWave, L::kLfoWave, s);
  place(c_.lfoFreq, L::kLfoFreq, s);
  for (int32_t i = 0; i < 6; ++i) place(c_.circuitBend[i], L::kCircuitBend[i], s);
  for (int32_t i = 0; i < 16; ++i) place(c_.clickableValues[i], L::kClickableValues[i].rect, s);
  place(c_.hint, L::kHintLine, s);
  c_.hint->textOffsetY = 6.0f * s;
  c_.hint->fontSize = 15.0f * s;

  // These follow the window itself, whatever its scale.
  c_.colorCorrection->setPosition({0, 0, w, h});
  c_.resizer->setPosition({w - L::kResizerSize, h - L::kResizerSize, w, h});
  for (tolvar::gui::UIDropdown* d : {c_.delaySync, c_.lfoTempo, c_.lfoWave}) d->fontSize = 13.0f * s;
  // The knobs' own marks are smaller than the others.
  for (int32_t i = 0; i < 16; ++i) {
    const int32_t p = L::kClickableValues[i].parameter;
    c_.clickableValues[i]->dotRadius = (p == kStereoWidth || p == kTiltFilter ? 2.2f : 3.0f) * s;
  }

  c_.console->updateLayout(s);
  c_.consoleHint->setPosition({scaled(2, s), scaled(2, s), scaled(24, s), scaled(24, s)});
}

}  // namespace halverd
