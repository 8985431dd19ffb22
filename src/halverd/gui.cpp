#include "halverd/gui.h"

#include <initializer_list>
#include <utility>

#include "halverd/editor_assets.h"
#include "halverd/editor_layout.h"
#include "halverd/halverd_param.h"
#include "halverd/knob_looks.h"
#include "halverd/main.h"
#include "halverd/panorama.h"
#include "halverd/phasedisplay.h"
#include "tolvar/gui/clickablevalue.h"
#include "tolvar/gui/condknob.h"
#include "tolvar/gui/dropdown.h"
#include "tolvar/gui/globalhint.h"
#include "tolvar/gui/pushradio.h"
#include "tolvar/gui/xycontroller.h"
#include "tolvar/os/console.h"
#include "tolvar/os/console_art.h"
#include "vexel/core/alloc.h"
#include "vexel/core/object.h"
#include "vexel/flatwidgets/windowresizer.h"
#include "vexel/gui/legacypbr.h"
#include "vexel/pbrwidgets/colorcorrection.h"
#include "vexel/pbrwidgets/knob.h"
#include "vexel/pbrwidgets/logo.h"
#include "vexel/pbrwidgets/onoffswitch.h"
#include "vexel/pbrwidgets/slider.h"

namespace halverd {
namespace {

using tolvar::gui::UICondKnob;
using tolvar::gui::UIPushRadio;
using vexel::createObject;
using vexel::client::BoolParameter;
using vexel::client::FloatParameter;
using vexel::client::IntegerParameter;
using vexel::graphics::RGBA8;
using vexel::pbrwidgets::UIKnob;
using vexel::pbrwidgets::UIOnOffSwitch;
using looks::kAmberLit;
using looks::kCyanLit;
using looks::kSteelUnlit;
namespace Flags = vexel::gui::ElementFlags;

constexpr vexel::pbrwidgets::WebAddress kMakerAddress{"https://tolvar.audio/halverd"};

enum class SwitchLook { mono, enable, bend };

void switchLook(UIOnOffSwitch& s, SwitchLook look) {
  switch (look) {
    case SwitchLook::mono:
      s.diffuseOff = {138, 150, 170, 10};
      s.diffuseOn = {192, 245, 255, 142};
      break;
    case SwitchLook::enable:
      s.diffuseOff = {189, 150, 133, 10};
      s.diffuseOn = {254, 176, 140, 180};
      break;
    case SwitchLook::bend:
      s.diffuseOff = {124, 125, 126, 0};
      s.diffuseOn = {203, 207, 119, 180};
      s.animationRate = 50.0f;
      break;
  }
  s.depthOff = 10000;
  s.depthOn = 30000;
  s.depthBase = 0;
  s.orientation = 0;
}

}  // namespace

HalverdGUI::HalverdGUI(HalverdClient& client)
    : PBRBackgroundGUI(layout::editorSizeConstraints(), {assets::baseColor(), assets::emissive(), assets::material(),
                                           assets::depth(), assets::skybox()}),
      client_(client),
      uiFont_(assets::interfaceFont().length, assets::interfaceFont().bytes) {
  setLighting();
  setUpdateMargin(25);
  createControls();
}

HalverdGUI::~HalverdGUI() = default;

void HalverdGUI::setLighting() {
  auto& c = static_cast<vexel::gui::PBRCompositor&>(compositor());
  c.setLight1Color({0.28665f, 0.2646f, 0.24255f});
  c.setLight2Direction({-0.4380407f, 0.8760814f, 0.2014987f});
  c.setLight2Color({0.46494f, 0.49077f, 0.5166f});
  c.setLight3Direction({0.0f, 0.9950371f, 0.09950372f});
  c.setLight3Color({0.189f, 0.189f, 0.189f});
  c.setAmbientOcclusionAmount(0.04725f);
  c.setSkyboxAmount(0.63f);
}

void HalverdGUI::createControls() {
  vexel::gui::UIContext* ui = &uiContext();
  auto floatParam = [&](HalverdParam p) -> FloatParameter* {
    FloatParameter* f = client_.parameter(size_t(p))->asFloat();
    if (!f) vexel::fatalTrap("editor control bound to a parameter that is not a number");
    return f;
  };
  auto intParam = [&](HalverdParam p) -> IntegerParameter* {
    IntegerParameter* i = client_.parameter(size_t(p))->asInteger();
    if (!i) vexel::fatalTrap("editor control bound to a parameter that is not a choice");
    return i;
  };
  auto boolParam = [&](HalverdParam p) -> BoolParameter* {
    BoolParameter* b = client_.parameter(size_t(p))->asBool();
    if (!b) vexel::fatalTrap("editor control bound to a parameter that is not a switch");
    return b;
  };
  auto add = [&](auto* element) {
    addChild(element);
    return element;
  };
  auto knob = [&](HalverdParam p, const looks::KnobLook& look) {
    auto* k = createObject<UIKnob>(ui, floatParam(p));
    looks::applyKnobLook(*k, look);
    return add(k);
  };
  // Every conditional knob forces its conditions when touched: turning a control of a
  // switched-off section switches the section on.
  auto condKnob = [&](HalverdParam p, const looks::KnobLook& look,
                      std::initializer_list<std::pair<HalverdParam, int32_t>> conditions) {
    auto* k = createObject<UICondKnob>(ui, floatParam(p));
    looks::applyKnobLook(*k, look);
    for (auto [param, value] : conditions) k->addEqualsCondition(client_.parameter(size_t(param)), value);
    k->forceValuesAfterEdit = true;
    return add(k);
  };
  auto onOff = [&](HalverdParam p, SwitchLook look) {
    auto* s = createObject<UIOnOffSwitch>(ui, boolParam(p));
    switchLook(*s, look);
    return add(s);
  };

  c_.logo = add(createObject<vexel::pbrwidgets::UILogo>(ui, vexel::pbrwidgets::loadBuiltInRGBA(assets::logo())));
  c_.logo->url = &kMakerAddress;
  c_.logo->emissiveHovered = 80;
  c_.logo->emissiveIdle = 10;
  c_.logo->emissiveBase = 0;

  c_.outputLevel = add(createObject<vexel::pbrwidgets::UISlider>(ui, floatParam(kOutputLevel)));
  c_.outputLevel->trailUnlit = kSteelUnlit;
  c_.outputLevel->trailLit = kCyanLit;
  c_.outputLevel->handleStyle = vexel::pbrwidgets::SliderHandleStyle::groove;
  c_.outputLevel->handleWidthRatio = 0.65f;
  c_.outputLevel->handleDiffuse = {245, 252, 255, 10};
  c_.outputLevel->dragSensitivity = 0.65f;
  c_.outputLevel->wheelSteps = 40.0f;

  c_.stereoWidth = knob(kStereoWidth, looks::kLookA);
  c_.stereoWidth->wheelSteps = 20.0f;
  c_.tiltFilter = knob(kTiltFilter, looks::kLookA);
  c_.tiltFilter->wheelSteps = 24.0f;
  c_.globalAmount = knob(kGlobalAmount, looks::kLookB);
  c_.globalAmount->wheelSteps = 10.0f;
  c_.reverbDecay = condKnob(kReverbDecay, looks::kLookB, {{kReverbEnable, 1}});
  c_.checkMono = onOff(kCheckMono, SwitchLook::mono);
  c_.delayEnable = onOff(kDelayEnable, SwitchLook::enable);
  c_.xyPad = add(createObject<tolvar::gui::UIXYController>(ui, floatParam(kFeedback), floatParam(kDelayMix),
                                                            boolParam(kDelayEnable)));
  c_.delayTime = condKnob(kDelayTime, looks::kLookC1, {{kDelayEnable, 1}, {kDelaySync, 0}});
  c_.delaySync = dropdown(kDelaySync, delaySyncLabels_, 11);
  c_.delayLowCut = condKnob(kDelayLowCut, looks::kLookD1Cut, {{kDelayEnable, 1}});
  c_.delayLowCut->wheelSteps = 15.0f;
  c_.delayHighCut = condKnob(kDelayHighCut, looks::kLookD1, {{kDelayEnable, 1}});
  c_.delayHighCut->wheelSteps = 15.0f;
  c_.delayDiffusion = condKnob(kDelayDiffusion, looks::kLookD1, {{kDelayEnable, 1}, {kReverbEnable, 1}});
  c_.delayDiffusion->wheelSteps = 10.0f;
  c_.reverbEnable = onOff(kReverbEnable, SwitchLook::enable);
  c_.roomSize = condKnob(kRoomSize, looks::kLookC1, {{kReverbEnable, 1}});
  c_.roomSize->wheelSteps = 20.0f;
  c_.predelayTime = condKnob(kPredelayTime, looks::kLookC2, {{kReverbEnable, 1}, {kPredelayMode, kPredelayManual}});
  c_.predelayTime->wheelSteps = 50.0f;
  c_.reverbLateMix = condKnob(kReverbLateMix, looks::kLookC2, {{kReverbEnable, 1}});
  c_.reverbLateMix->wheelSteps = 10.0f;

  c_.predelayMode = add(createObject<UIPushRadio>(ui, intParam(kPredelayMode), boolParam(kReverbEnable)));
  c_.predelayMode->pressedDepth = -4000;
  c_.predelayMode->forceValuesOnClick = true;

  c_.panDelay = knob(kPanDelay, looks::kLookD2);
  c_.panLevel = knob(kPanLevel, looks::kLookD2);
  c_.panSpectral = knob(kPanSpectral, looks::kLookD2);
  c_.farWidth = knob(kFarWidth, looks::kLookD2);
  c_.farEarly = condKnob(kFarEarly, looks::kLookD2, {{kReverbEnable, 1}});
  c_.farLateMix = condKnob(kFarLateMix, looks::kLookD2, {{kReverbEnable, 1}});

  c_.phase = add(createObject<PhaseDisplay>(ui, client_.maxFramesPerCall()));
  c_.panorama = add(createObject<PanoramaDisplay>(ui, floatParam(kPan), floatParam(kFar), floatParam(kTiltFilter),
                                                  floatParam(kOutputLevel)));

  c_.roomAlgorithm = add(createObject<UIPushRadio>(ui, intParam(kRoomAlgorithm), boolParam(kReverbEnable)));
  c_.roomAlgorithm->emissiveSelected = 70;
  c_.roomAlgorithm->pressedDepth = -10000;
  c_.roomAlgorithm->forceValuesOnClick = true;

  c_.roomBass = condKnob(kRoomBass, looks::kLookD3, {{kReverbEnable, 1}});
  c_.roomTail = condKnob(kRoomTail, looks::kLookD3, {{kReverbEnable, 1}});
  c_.lfoPhase = knob(kLfoPhase, looks::kLookD4);
  c_.lfoPan = knob(kLfoPan, looks::kLookD4);
  c_.lfoFar = knob(kLfoFar, looks::kLookD4);
  c_.lfoGain = knob(kLfoGain, looks::kLookD4);
  c_.lfoTilt = knob(kLfoTilt, looks::kLookD4);
  c_.lfoTempo = dropdown(kLfoTempo, lfoTempoLabels_, 14);
  c_.lfoWave = dropdown(kLfoWave, lfoWaveLabels_, 10);
  c_.lfoWave->setBackgroundImage(vexel::pbrwidgets::loadBuiltInRGBA(assets::waveMenu()));
  c_.lfoFreq = condKnob(kLfoFreq, looks::kLookC3, {{kLfoTempo, 0}});

  for (int32_t i = 0; i < 6; ++i)
    c_.circuitBend[i] = onOff(HalverdParam(kCircuitBendRmulDry + i), SwitchLook::bend);

  for (int32_t i = 0; i < 16; ++i) {
    const layout::ClickableValueSpot& spot = layout::kClickableValues[i];
    auto* v = add(createObject<tolvar::gui::UIClickableValue>(ui, floatParam(HalverdParam(spot.parameter)), spot.value));
    // The top row's three knobs are cyan; every other control is amber.
    const bool cyan = spot.parameter == kStereoWidth || spot.parameter == kTiltFilter;
    v->colorIdle = cyan ? RGBA8{153, 155, 157, 0} : RGBA8{124, 125, 126, 0};
    v->colorHovered = cyan ? kCyanLit : kAmberLit;
    v->onlyWhenHovered = spot.parameter == kRoomSize;
    v->dotShape = tolvar::gui::DotShape::square;
    v->setZOrder(1);
    c_.clickableValues[i] = v;
  }

  vexel::client::Parameter* params[kParamCount];
  for (int32_t i = 0; i < kParamCount; ++i) params[i] = client_.parameter(size_t(i));
  c_.hint = add(createObject<tolvar::gui::UIGlobalHint>(ui, int32_t(kParamCount), params, &uiFont_));
  c_.hint->showOnHover = true;

  c_.resizer = add(createObject<vexel::flatwidgets::UIWindowResizer>(ui));

  c_.colorCorrection = add(createObject<vexel::pbrwidgets::UIColorCorrection>(ui));
  const float levels[3][4] = {{-0.015f, 1.0525f, 1.04375f, 0.1775f},
                              {0.0025f, 1.0f, 0.9775f, 0.05625f},
                              {0.11f, 1.035f, 0.96625f, 0.17875f}};
  c_.colorCorrection->setLevelsMatrix(levels);
  c_.colorCorrection->setZOrder(12);

  c_.console = add(createObject<tolvar::os::UITolvarConsole>(ui, client_, tolvar::os::consoleBootArt(),
                                                             tolvar::os::consoleMenuHeaderArt()));
  c_.console->setZOrder(10);
  c_.console->look().themeIndex = 14;

  c_.consoleHint = add(createObject<tolvar::os::UITolvarConsoleHint>(ui, Flags::raw | Flags::animated, *c_.console));
  c_.consoleHint->setZOrder(11);
  c_.consoleHint->iconColour = {221, 208, 217, 255};
  c_.consoleHint->frameColour = {120, 120, 130, 255};
  c_.consoleHint->innerColour = {120, 120, 130, 255};
  c_.consoleHint->hoverColour = {255, 236, 181, 255};
}

tolvar::gui::UIDropdown* HalverdGUI::dropdown(int32_t param, std::string_view* labels, int32_t capacity) {
  vexel::client::EnumParameter* e = client_.parameter(size_t(param))->asEnum();
  if (!e || int32_t(e->labelCount()) != capacity) vexel::fatalTrap("editor list bound to a parameter of other choices");
  for (int32_t i = 0; i < capacity; ++i) {
    const vexel::client::Text t = e->labelText(i);
    labels[i] = std::string_view(t.chars, t.length);
  }
  auto* d = createObject<tolvar::gui::UIDropdown>(&uiContext(), &uiFont_, e, capacity, labels);
  d->setZOrder(2);
  addChild(d);
  return d;
}

void HalverdGUI::sendPanoramaFeedback(float pan, float far, float tiltDb, float gainModulation, float sampleRate) {
  c_.panorama->pushFeedback(pan, far, tiltDb, gainModulation, sampleRate);
}

void HalverdGUI::sendPhaseSamples(const float* left, const float* right, int32_t frames, float sampleRate) {
  c_.phase->pushSamples(left, right, frames, sampleRate);
}

}  // namespace halverd
