/*
 * Builds the editor's widgets and binds them to the client's parameters. The constructor holds the
 * parameter listeners, sets the lights, turns each row of layout::kControls into a widget, adds
 * the parts outside that table and only then attaches the listeners. A widget's place in controls_
 * is its row's index, which onReflow and controlFor depend on, while p_ keeps typed pointers to
 * the elements that are needed again later. No rectangle is set here; that is onReflow's work. The
 * two feed functions only pass audio data on to displays made during construction.
 */
#include "halverd/gui.h"

#include <iterator>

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

// The logo is given a pointer to this address, so it needs static storage; a local in
// createControl would be gone while the logo still pointed at it.
constexpr vexel::pbrwidgets::WebAddress kMakerAddress{"https://tolvar.audio/halverd"};

enum class SwitchLook { mono, enable, bend };

// Only the bend look sets animationRate; the other two leave the widget's own rate. The depths and
// the orientation below the switch are common to all three looks.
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

// uiFont_ is built in the initializer list because createControls hands its address to the
// drop-downs and the hint line. The font therefore has to stay a member at a fixed place for as
// long as those elements exist.
HalverdGUI::HalverdGUI(HalverdClient& client)
    : PBRBackgroundGUI(layout::editorSizeConstraints(), {assets::baseColor(), assets::emissive(), assets::material(),
                                           assets::depth(), assets::skybox()}),
      client_(client),
      uiFont_(assets::interfaceFont().length, assets::interfaceFont().bytes) {
  // The host may change parameters from its own thread at any time: no control hears of
  // it before every control exists, and none once the editor starts to go.
  uiContext().parameterListeners().hold();
  setLighting();
  setUpdateMargin(25);
  createControls();
  uiContext().parameterListeners().attach();
}

// The detach is in the destructor's body because members and the base class are destroyed after
// it, so no listener is called on a half-destroyed editor.
HalverdGUI::~HalverdGUI() { uiContext().parameterListeners().detach(); }

void HalverdGUI::setLighting() {
  // The cast is unchecked and relies on the base class having a PBR compositor. The light
  // directions below are unit vectors, for example 0.9950371 squared plus 0.09950372 squared is 1,
  // so a new direction should be normalized too.
  auto& c = static_cast<vexel::gui::PBRCompositor&>(compositor());
  c.setLight1Color({0.28665f, 0.2646f, 0.24255f});
  c.setLight2Direction({-0.4380407f, 0.8760814f, 0.2014987f});
  c.setLight2Color({0.46494f, 0.49077f, 0.5166f});
  c.setLight3Direction({0.0f, 0.9950371f, 0.09950372f});
  c.setLight3Color({0.189f, 0.189f, 0.189f});
  c.setAmbientOcclusionAmount(0.04725f);
  c.setSkyboxAmount(0.63f);
}

namespace {

// This and the two functions after it turn a table index into a typed parameter. A row that names
// a parameter of the wrong kind stops the program while the editor is being created, instead of
// leaving a null pointer in a widget. p must be a real parameter index, not layout::kNone.
FloatParameter* floatParam(HalverdClient& client, int32_t p) {
  FloatParameter* f = client.parameter(size_t(p))->asFloat();
  if (!f) vexel::fatalTrap("editor control bound to a parameter that is not a number");
  return f;
}
IntegerParameter* intParam(HalverdClient& client, int32_t p) {
  IntegerParameter* i = client.parameter(size_t(p))->asInteger();
  if (!i) vexel::fatalTrap("editor control bound to a parameter that is not a choice");
  return i;
}
BoolParameter* boolParam(HalverdClient& client, int32_t p) {
  BoolParameter* b = client.parameter(size_t(p))->asBool();
  if (!b) vexel::fatalTrap("editor control bound to a parameter that is not a switch");
  return b;
}

}  // namespace

// labels is a cursor into dropdownLabels_ that createControl takes by reference, so each drop-down
// continues where the one before it stopped. Lists of 14, 10 and 11 texts start at slots 0, 14 and
// 24.
void HalverdGUI::createControls() {
  std::string_view* labels = dropdownLabels_;
  for (int32_t i = 0; i < layout::kControlCount; ++i) {
    const layout::Control& row = layout::kControls[i];
    controls_[i] = createControl(row, labels);
  }
  createParts();
}

// Creates the widget for one row, adds it to the element tree and returns it for controls_.
// parameters[0] is the main parameter; widgets that need more read the following entries in a
// fixed order, so the table must list them in that order with matching kinds.
vexel::gui::UIElement* HalverdGUI::createControl(const layout::Control& row, std::string_view*& labels) {
  vexel::gui::UIContext* ui = &uiContext();
  const int32_t p = row.parameters[0];
  // The generic lambda returns the element under its concrete type, so the cases can go on setting
  // fields after adding it. A zOrder of 0 in the row means that the element keeps its default.
  auto add = [&](auto* element) {
    if (row.zOrder != 0) element->setZOrder(row.zOrder);
    addChild(element);
    return element;
  };
  auto onOff = [&](SwitchLook look) {
    auto* s = createObject<UIOnOffSwitch>(ui, boolParam(client_, p));
    switchLook(*s, look);
    return add(s);
  };
  auto buttons = [&]() {
    return add(createObject<UIPushRadio>(ui, intParam(client_, p), boolParam(client_, row.parameters[1])));
  };
  switch (row.widget) {
    case layout::Widget::logo: {
      auto* logo = add(createObject<vexel::pbrwidgets::UILogo>(ui, vexel::pbrwidgets::loadBuiltInRGBA(assets::logo())));
      logo->url = &kMakerAddress;
      logo->emissiveHovered = 80;
      logo->emissiveIdle = 10;
      logo->emissiveBase = 0;
      // The pointer is kept twice: under its own type in p_, and as a plain element in controls_
      // through the return value. The two displays below do the same.
      return p_.logo = logo;
    }
    case layout::Widget::slider: {
      auto* slider = add(createObject<vexel::pbrwidgets::UISlider>(ui, floatParam(client_, p)));
      slider->trailUnlit = kSteelUnlit;
      slider->trailLit = kCyanLit;
      slider->handleStyle = vexel::pbrwidgets::SliderHandleStyle::groove;
      slider->handleWidthRatio = 0.65f;
      slider->handleDiffuse = {245, 252, 255, 10};
      slider->dragSensitivity = 0.65f;
      slider->wheelSteps = 40.0f;
      return slider;
    }
    case layout::Widget::knob: {
      UIKnob* k;
      // Only the first slot decides between the two knob types, so a row with conditions must fill
      // slot 0. With slot 0 empty the knob is a plain one and later slots are not read.
      if (row.conditions[0].parameter == layout::kNone) {
        k = createObject<UIKnob>(ui, floatParam(client_, p));
      } else {
        // Every conditional knob forces its conditions when touched: turning a control of a
        // switched-off section switches the section on.
        auto* c = createObject<UICondKnob>(ui, floatParam(client_, p));
        for (const layout::Condition& condition : row.conditions)
          if (condition.parameter != layout::kNone)
            c->addEqualsCondition(client_.parameter(size_t(condition.parameter)), condition.value);
        c->forceValuesAfterEdit = true;
        k = c;
      }
      // applyKnobLook also writes wheelSteps, so the row's own value has to come after it. With
      // kLookA, a row value of 0 keeps the look's 30 steps and a row value of 40 replaces them. A
      // knob row must have a look, as the pointer is dereferenced without a test.
      looks::applyKnobLook(*k, *row.look);
      if (row.wheelSteps != 0) k->wheelSteps = row.wheelSteps;
      return add(k);
    }
    case layout::Widget::monoSwitch:
      return onOff(SwitchLook::mono);
    case layout::Widget::enableSwitch:
      return onOff(SwitchLook::enable);
    case layout::Widget::bendSwitch:
      return onOff(SwitchLook::bend);
    case layout::Widget::xyPad:
      return add(createObject<tolvar::gui::UIXYController>(ui, floatParam(client_, p),
                                                           floatParam(client_, row.parameters[1]),
                                                           boolParam(client_, row.parameters[2])));
    case layout::Widget::dropdown:
    case layout::Widget::waveDropdown: {
      // dropdown also moves labels forward past the texts it used. The wave list differs from the
      // other drop-downs only in its background image.
      tolvar::gui::UIDropdown* d = add(dropdown(p, labels));
      if (row.widget == layout::Widget::waveDropdown)
        d->setBackgroundImage(vexel::pbrwidgets::loadBuiltInRGBA(assets::waveMenu()));
      return d;
    }
    case layout::Widget::predelayButtons: {
      UIPushRadio* r = buttons();
      r->pressedDepth = -4000;
      r->forceValuesOnClick = true;
      return r;
    }
    case layout::Widget::roomButtons: {
      UIPushRadio* r = buttons();
      r->emissiveSelected = 70;
      r->pressedDepth = -10000;
      r->forceValuesOnClick = true;
      return r;
    }
    case layout::Widget::phase:
      return p_.phase = add(createObject<PhaseDisplay>(ui, client_.maxFramesPerCall()));
    case layout::Widget::panorama:
      return p_.panorama = add(createObject<PanoramaDisplay>(
                 ui, floatParam(client_, p), floatParam(client_, row.parameters[1]),
                 floatParam(client_, row.parameters[2]), floatParam(client_, row.parameters[3])));
  }
  // Every case above returns, so this is reached only when row.widget holds a value that none of
  // them handles.
  vexel::fatalTrap("editor control of no kind");
}

// Creates what has no row in the table, so z orders are given here directly: 1 for the clickable
// values, 10 for the console, 11 for its hint and 12 for the colour correction. The hint line and
// the resizer keep their defaults.
void HalverdGUI::createParts() {
  vexel::gui::UIContext* ui = &uiContext();
  auto add = [&](auto* element) {
    addChild(element);
    return element;
  };
  // The index ties three things together: the spot in the layout, the pointer in p_ and the
  // rectangle and dot radius that onReflow sets. The count 16 is repeated in the header and in
  // onReflow and must change in all of them.
  for (int32_t i = 0; i < 16; ++i) {
    const layout::ClickableValueSpot& spot = layout::kClickableValues[i];
    auto* v = add(createObject<tolvar::gui::UIClickableValue>(ui, floatParam(client_, spot.parameter), spot.value));
    // The top row's three knobs are cyan; every other control is amber.
    const bool cyan = spot.parameter == kStereoWidth || spot.parameter == kTiltFilter;
    v->colorIdle = cyan ? RGBA8{153, 155, 157, 0} : RGBA8{124, 125, 126, 0};
    v->colorHovered = cyan ? kCyanLit : kAmberLit;
    v->onlyWhenHovered = spot.parameter == kRoomSize;
    v->dotShape = tolvar::gui::DotShape::square;
    v->setZOrder(1);
    p_.clickableValues[i] = v;
  }

  // params[i] is parameter i, so the hint line receives all kParamCount parameters in HalverdParam
  // order.
  vexel::client::Parameter* params[kParamCount];
  for (int32_t i = 0; i < kParamCount; ++i) params[i] = client_.parameter(size_t(i));
  p_.hint = add(createObject<tolvar::gui::UIGlobalHint>(ui, int32_t(kParamCount), params, &uiFont_));
  p_.hint->showOnHover = true;

  p_.resizer = add(createObject<vexel::flatwidgets::UIWindowResizer>(ui));

  p_.colorCorrection = add(createObject<vexel::pbrwidgets::UIColorCorrection>(ui));
  const float levels[3][4] = {{-0.015f, 1.0525f, 1.04375f, 0.1775f},
                              {0.0025f, 1.0f, 0.9775f, 0.05625f},
                              {0.11f, 1.035f, 0.96625f, 0.17875f}};
  p_.colorCorrection->setLevelsMatrix(levels);
  p_.colorCorrection->setZOrder(12);

  p_.console = add(createObject<tolvar::os::UITolvarConsole>(ui, client_, tolvar::os::consoleBootArt(),
                                                             tolvar::os::consoleMenuHeaderArt()));
  p_.console->setZOrder(10);
  p_.console->look().themeIndex = 14;

  // The hint takes a reference to the console, so the console must be created first.
  p_.consoleHint = add(createObject<tolvar::os::UITolvarConsoleHint>(ui, Flags::raw | Flags::animated, *p_.console));
  p_.consoleHint->setZOrder(11);
  p_.consoleHint->iconColour = {221, 208, 217, 255};
  p_.consoleHint->frameColour = {120, 120, 130, 255};
  p_.consoleHint->innerColour = {120, 120, 130, 255};
  p_.consoleHint->hoverColour = {255, 236, 181, 255};
}

// controlOf gives a negative row for a parameter that no control shows, which becomes null here.
// The template overload casts this result unchecked, so its caller must name a type that
// createControl really makes for the row.
vexel::gui::UIElement* HalverdGUI::controlFor(int32_t parameter) const {
  const int32_t row = layout::controlOf(parameter);
  return row < 0 ? nullptr : controls_[row];
}

tolvar::gui::UIDropdown* HalverdGUI::dropdown(int32_t param, std::string_view*& labels) {
  vexel::client::EnumParameter* e = client_.parameter(size_t(param))->asEnum();
  const int32_t count = e ? int32_t(e->labelCount()) : 0;
  // The room is checked before any text is written. With the cursor at slot 24 of 35, a list of 11
  // just fits and one of 12 traps. count is 0 for a null e, so the null test alone catches that
  // case.
  if (!e || labels + count > std::end(dropdownLabels_))
    vexel::fatalTrap("editor list bound to a parameter of other choices");
  for (int32_t i = 0; i < count; ++i) {
    const vexel::client::Text t = e->labelText(i);
    // These are views, not copies: the characters stay in the parameter, which must keep them
    // unchanged while the list is shown.
    labels[i] = std::string_view(t.chars, t.length);
  }
  auto* d = createObject<tolvar::gui::UIDropdown>(&uiContext(), &uiFont_, e, count, labels);
  // The cursor moves only after the drop-down has been given the start of its own stretch.
  labels += count;
  return d;
}

// Both feed functions use the typed pointers without a null test, so the layout table must hold a
// panorama and a phase row, and construction must have finished. p_ is not written after that, so
// the audio thread reads pointers that no longer change.
void HalverdGUI::sendPanoramaFeedback(float pan, float far, float tiltDb, float gainModulation, float sampleRate) {
  p_.panorama->pushFeedback(pan, far, tiltDb, gainModulation, sampleRate);
}

void HalverdGUI::sendPhaseSamples(const float* left, const float* right, int32_t frames, float sampleRate) {
  p_.phase->pushSamples(left, right, frames, sampleRate);
}

}  // namespace halverd
