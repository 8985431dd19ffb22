#include "halverd/gui.h"

#include <initializer_list>
#include <utility>

#include "halverd/editor_assets.h"
#include "halverd/editor_layout.h"
#include "halverd/halverd_param.h"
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
namespace KnobStyle = vexel::pbrwidgets::KnobStyle;
namespace Flags = vexel::gui::ElementFlags;

constexpr vexel::pbrwidgets::WebAddress kMakerAddress{"https://tolvar.audio/halverd"};

constexpr float kPi = 3.14159265f;
constexpr float kAngle068 = 0.68f * kPi;  // 2.1362829
constexpr float kAngle07 = 0.7f * kPi;    // 2.1991148
constexpr float kQuarterTurnOffset = 0.7330383f;  // 42 degrees

constexpr RGBA8 kCream{255, 250, 235, 0};
constexpr RGBA8 kCyanLit{192, 245, 255, 112};
constexpr RGBA8 kAmberLit{254, 176, 140, 150};
constexpr RGBA8 kSteelUnlit{84, 85, 86, 0};
constexpr RGBA8 kDarkUnlit{45, 47, 49, 0};
constexpr RGBA8 kBrownUnlit{102, 85, 66, 0};
constexpr RGBA8 kLedMaterial{160, 128, 200, 255};

// What every look shares: the amber trail below the base.
void belowBase(UIKnob& k) {
  k.trailLitBelowBase = kAmberLit;
  k.useTrailLitBelowBase = true;
  k.ledMaterial = kLedMaterial;
}

// The two large knobs of the top row.
void lookA(UIKnob& k, float wheelSteps) {
  belowBase(k);
  k.bodyDiffuse = kCream;
  k.bodyMaterial = {160, 255, 80, 255};
  k.style = KnobStyle::crater;
  k.ledCount = 3;
  k.ledRadiusMin = 0.05f;
  k.ledRadiusMax = 0.085f;
  k.ledDiffuseActive = k.ledDiffuseIdle = {120, 120, 120, 0};
  k.ledDistance = 0.825f;
  k.ledDistanceDragged = 0.822f;
  k.ledDepth = 30000;
  k.trailLit = kCyanLit;
  k.trailUnlit = kSteelUnlit;
  k.trailRadiusMin = 0.74f;
  k.trailRadiusMax = 0.89f;
  k.angleMin = -kAngle068;
  k.angleTrailBase = 0.0f;
  k.angleMax = kAngle068;
  k.wheelSteps = wheelSteps;
}

// The two large knobs of the middle row.
void lookB(UIKnob& k) {
  belowBase(k);
  k.radiusRatio = 0.81f;
  k.bodyDiffuse = kCream;
  k.bodyMaterial = {160, 255, 80, 255};
  k.style = KnobStyle::crater;
  k.ledCount = 1;
  k.ledRadiusMin = k.ledRadiusMax = 0.11f;
  k.ledDiffuseActive = {140, 140, 140, 255};
  k.ledDiffuseIdle = {128, 95, 40, 0};
  k.ledDistance = k.ledDistanceDragged = 0.75f;
  k.ledDepth = 30000;
  k.trailLit = kAmberLit;
  k.trailUnlit = kDarkUnlit;
  k.trailRadiusMin = 0.8f;
  k.trailRadiusMax = 1.0f;
  k.angleMin = -kAngle068;
  k.angleTrailBase = -kAngle068;
  k.angleMax = kAngle068;
}

// Cylinders with a ring of thirteen LEDs; variant 1, 2 or 3.
void lookC(UIKnob& k, int32_t variant) {
  belowBase(k);
  k.radiusRatio = variant == 3 ? 0.73f : 0.8f;
  k.bodyDiffuse = kCream;
  k.bodyMaterial = {100, 255, 80, 255};
  k.style = KnobStyle::cylinder;
  k.ledCount = 13;
  k.ledRadiusMin = k.ledRadiusMax = 0.06f;
  k.ledDiffuseActive = k.ledDiffuseIdle = {32, 32, 32, 40};
  k.ledDistance = 0.94f;
  k.ledDistanceDragged = 0.93f;
  k.trailLit = variant == 1 ? kAmberLit : variant == 2 ? kCyanLit : RGBA8{192, 245, 255, 60};
  k.trailUnlit = variant == 1 ? kBrownUnlit : variant == 2 ? kDarkUnlit : kSteelUnlit;
  k.trailRadiusMin = variant == 3 ? 0.65f : 0.7f;
  if (variant != 3) k.trailRadiusMax = 1.0f;
  k.dragSensitivity = 0.2f;
}

// Small domes with one LED; variant 1 to 4.
void lookD(UIKnob& k, int32_t variant) {
  belowBase(k);
  if (variant == 4) k.radiusRatio = 0.8f;
  k.bodyDiffuse = variant == 2 ? RGBA8{173, 173, 211, 0} : variant == 4 ? RGBA8{255, 240, 217, 50} : kCream;
  k.bodyMaterial = variant == 4 ? RGBA8{160, 192, 128, 255} : RGBA8{40, 192, 128, 255};
  k.style = KnobStyle::dome;
  k.ledCount = 1;
  k.ledRadiusMin = k.ledRadiusMax = 0.15f;
  k.ledDiffuseActive = {96, 96, 96, 150};
  k.ledDiffuseIdle = {96, 96, 96, 100};
  k.ledDepth = 0;
  k.trailLit = variant == 1 ? kAmberLit : kCyanLit;
  k.trailUnlit = variant == 2 ? kDarkUnlit : variant == 4 ? kSteelUnlit : kBrownUnlit;
  k.trailRadiusMin = 0.7f;
  k.trailRadiusMax = 1.0f;
  switch (variant) {
    case 1:
      k.angleMin = -kAngle07;
      k.angleTrailBase = -kAngle07;
      k.angleMax = kAngle07;
      break;
    case 2:  // a full turn from -222 to +138 degrees, the base at -42
      k.angleMin = -kPi - kQuarterTurnOffset;
      k.angleTrailBase = -kQuarterTurnOffset;
      k.angleMax = kPi - kQuarterTurnOffset;
      break;
    default:
      k.angleMin = -kPi;
      k.angleTrailBase = 0.0f;
      k.angleMax = kPi;
  }
  k.dragSensitivity = 0.2f;
  k.wheelSteps = 20.0f;
}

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
  auto knob = [&](HalverdParam p) { return add(createObject<UIKnob>(ui, floatParam(p))); };
  // Every conditional knob forces its conditions when touched: turning a control of a
  // switched-off section switches the section on.
  auto condKnob = [&](HalverdParam p, std::initializer_list<std::pair<HalverdParam, int32_t>> conditions) {
    auto* k = createObject<UICondKnob>(ui, floatParam(p));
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

  lookA(*(c_.stereoWidth = knob(kStereoWidth)), 20.0f);
  lookA(*(c_.tiltFilter = knob(kTiltFilter)), 24.0f);
  lookB(*(c_.globalAmount = knob(kGlobalAmount)));
  c_.globalAmount->wheelSteps = 10.0f;
  lookB(*(c_.reverbDecay = condKnob(kReverbDecay, {{kReverbEnable, 1}})));
  c_.checkMono = onOff(kCheckMono, SwitchLook::mono);
  c_.delayEnable = onOff(kDelayEnable, SwitchLook::enable);
  c_.xyPad = add(createObject<tolvar::gui::UIXYController>(ui, floatParam(kFeedback), floatParam(kDelayMix),
                                                            boolParam(kDelayEnable)));
  lookC(*(c_.delayTime = condKnob(kDelayTime, {{kDelayEnable, 1}, {kDelaySync, 0}})), 1);
  c_.delaySync = dropdown(kDelaySync, delaySyncLabels_, 11);
  lookD(*(c_.delayLowCut = condKnob(kDelayLowCut, {{kDelayEnable, 1}})), 1);
  c_.delayLowCut->trailLit = kCyanLit;
  c_.delayLowCut->angleTrailBase = kAngle07;
  c_.delayLowCut->wheelSteps = 15.0f;
  lookD(*(c_.delayHighCut = condKnob(kDelayHighCut, {{kDelayEnable, 1}})), 1);
  c_.delayHighCut->wheelSteps = 15.0f;
  lookD(*(c_.delayDiffusion = condKnob(kDelayDiffusion, {{kDelayEnable, 1}, {kReverbEnable, 1}})), 1);
  c_.delayDiffusion->wheelSteps = 10.0f;
  c_.reverbEnable = onOff(kReverbEnable, SwitchLook::enable);
  lookC(*(c_.roomSize = condKnob(kRoomSize, {{kReverbEnable, 1}})), 1);
  c_.roomSize->wheelSteps = 20.0f;
  lookC(*(c_.predelayTime = condKnob(kPredelayTime, {{kReverbEnable, 1}, {kPredelayMode, kPredelayManual}})), 2);
  c_.predelayTime->wheelSteps = 50.0f;
  lookC(*(c_.reverbLateMix = condKnob(kReverbLateMix, {{kReverbEnable, 1}})), 2);
  c_.reverbLateMix->wheelSteps = 10.0f;

  c_.predelayMode = add(createObject<UIPushRadio>(ui, intParam(kPredelayMode), boolParam(kReverbEnable)));
  c_.predelayMode->pressedDepth = -4000;
  c_.predelayMode->forceValuesOnClick = true;

  lookD(*(c_.panDelay = knob(kPanDelay)), 2);
  lookD(*(c_.panLevel = knob(kPanLevel)), 2);
  lookD(*(c_.panSpectral = knob(kPanSpectral)), 2);
  lookD(*(c_.farWidth = knob(kFarWidth)), 2);
  lookD(*(c_.farEarly = condKnob(kFarEarly, {{kReverbEnable, 1}})), 2);
  lookD(*(c_.farLateMix = condKnob(kFarLateMix, {{kReverbEnable, 1}})), 2);

  c_.phase = add(createObject<PhaseDisplay>(ui, client_.maxFramesPerCall()));
  c_.panorama = add(createObject<PanoramaDisplay>(ui, floatParam(kPan), floatParam(kFar), floatParam(kTiltFilter),
                                                  floatParam(kOutputLevel)));

  c_.roomAlgorithm = add(createObject<UIPushRadio>(ui, intParam(kRoomAlgorithm), boolParam(kReverbEnable)));
  c_.roomAlgorithm->emissiveSelected = 70;
  c_.roomAlgorithm->pressedDepth = -10000;
  c_.roomAlgorithm->forceValuesOnClick = true;

  lookD(*(c_.roomBass = condKnob(kRoomBass, {{kReverbEnable, 1}})), 3);
  lookD(*(c_.roomTail = condKnob(kRoomTail, {{kReverbEnable, 1}})), 3);
  lookD(*(c_.lfoPhase = knob(kLfoPhase)), 4);
  lookD(*(c_.lfoPan = knob(kLfoPan)), 4);
  lookD(*(c_.lfoFar = knob(kLfoFar)), 4);
  lookD(*(c_.lfoGain = knob(kLfoGain)), 4);
  lookD(*(c_.lfoTilt = knob(kLfoTilt)), 4);
  c_.lfoTempo = dropdown(kLfoTempo, lfoTempoLabels_, 14);
  c_.lfoWave = dropdown(kLfoWave, lfoWaveLabels_, 10);
  c_.lfoWave->setBackgroundImage(vexel::pbrwidgets::loadBuiltInRGBA(assets::waveMenu()));
  lookC(*(c_.lfoFreq = condKnob(kLfoFreq, {{kLfoTempo, 0}})), 3);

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
