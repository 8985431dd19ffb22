// halverd-snapshot: renders the plug-in's editor in the headless window and writes what
// the producer would see as a PNG, optionally with the console open, a control hovered or
// held in a drag, and the displays fed by the audio engine.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "halverd/gui.h"
#include "halverd/main.h"
#include "halverd/panorama.h"
#include "halverd/version.h"
#include "names.h"
#include "snapshot_options.h"
#include "test_signal.h"
#include "tolvar/gui/condknob.h"
#include "tolvar/gui/dropdown.h"
#include "tolvar/gui/pushradio.h"
#include "tolvar/gui/xycontroller.h"
#include "tolvar/os/console.h"
#include "vexel/client/preset.h"
#include "vexel/core/object.h"
#include "vexel/pbrwidgets/knob.h"
#include "vexel/pbrwidgets/onoffswitch.h"
#include "vexel/pbrwidgets/slider.h"
#include "vexel/window/headlesswindow.h"
#include "vexel/window/messagetranslation.h"

namespace {

using namespace halverd;
using halverd::render::findName;
using halverd::render::lowerCase;
using halverd::render::suggestion;
using vexel::gui::UIElement;
namespace VirtualKey = vexel::window::VirtualKey;

constexpr double kFeedRate = 48000.0;
constexpr int32_t kFrameMs = 15;
constexpr int32_t kFramesPerTick = 720;  // 15 ms of audio at 48 kHz
constexpr int32_t kBootFrames = 300;     // 4.5 s: the boot sequence and its fade are over
constexpr int32_t kSettleFrames = 40;    // hover and switch animations come to rest

int fail(const std::string& message) {
  std::fprintf(stderr, "halverd-snapshot: %s\n", message.c_str());
  return 1;
}

// The host as far as the editor's gestures reach it: it hears and answers nothing.
class SilentHost final : public vexel::client::IHostCommand {
 public:
  void beginParamEdit(int32_t) override {}
  void paramAutomate(int32_t, float) override {}
  void endParamEdit(int32_t) override {}
  bool requestResize(int32_t, int32_t) override { return false; }
  bool notifyResized() override { return true; }
  vexel::client::DAW getDAW() override { return vexel::client::DAW::FLStudio; }
  vexel::client::PluginFormat getPluginFormat() override { return vexel::client::PluginFormat::FLStudio; }
};

std::string textOf(vexel::client::Text t) { return std::string(t.chars, t.length); }

std::vector<std::string> parameterNames(HalverdClient& client) {
  std::vector<std::string> names;
  for (size_t i = 0; i < client.parameterCount(); ++i) names.push_back(textOf(client.parameter(i)->name()));
  return names;
}

int findParameter(HalverdClient& client, const std::string& name, std::string& error) {
  const std::vector<std::string> names = parameterNames(client);
  const int index = findName(names, name);
  if (index < 0) error = "no parameter named '" + name + "'" + suggestion(names, name);
  return index;
}

// A value in the parameter's own text: a number, a choice label or a switch word.
bool setFromText(vexel::client::Parameter& p, std::string text, std::string& error) {
  double normalized = 0;
  if (p.asBool()) {
    const std::string t = lowerCase(text);
    if (t == "on" || t == "true" || t == "1") text = "yes";
    if (t == "off" || t == "false" || t == "0") text = "no";
    if (t == "yes" || t == "no") text = t;
  } else if (vexel::client::EnumParameter* e = p.asEnum()) {
    std::vector<std::string> labels;
    for (size_t v = 0; v < e->labelCount(); ++v) labels.push_back(textOf(e->labelText(int32_t(v))));
    const int index = findName(labels, text);
    if (index < 0) {
      error = "'" + text + "' is no value of " + textOf(p.name()) + suggestion(labels, text);
      return false;
    }
    text = labels[size_t(index)];
  }
  if (!p.normalizedValueFromString(text.c_str(), text.size(), normalized) || !std::isfinite(normalized)) {
    error = "'" + text + "' is no value of " + textOf(p.name());
    return false;
  }
  p.setFromHost(normalized);
  return true;
}

// The control that shows a parameter; Pan and Far are set in the panorama, Feedback and
// Delay Mix in the XY pad.
UIElement* controlOf(const HalverdGUI::Controls& c, int32_t param) {
  const std::pair<int32_t, UIElement*> table[] = {
      {kOutputLevel, c.outputLevel}, {kStereoWidth, c.stereoWidth},     {kGlobalAmount, c.globalAmount},
      {kTiltFilter, c.tiltFilter},   {kReverbDecay, c.reverbDecay},     {kPanDelay, c.panDelay},
      {kPanLevel, c.panLevel},       {kPanSpectral, c.panSpectral},     {kFarWidth, c.farWidth},
      {kFarEarly, c.farEarly},       {kFarLateMix, c.farLateMix},       {kRoomSize, c.roomSize},
      {kPredelayTime, c.predelayTime}, {kReverbLateMix, c.reverbLateMix}, {kCheckMono, c.checkMono},
      {kReverbEnable, c.reverbEnable}, {kLfoPan, c.lfoPan},             {kLfoFar, c.lfoFar},
      {kLfoTilt, c.lfoTilt},         {kLfoGain, c.lfoGain},             {kLfoPhase, c.lfoPhase},
      {kLfoFreq, c.lfoFreq},         {kRoomAlgorithm, c.roomAlgorithm}, {kPredelayMode, c.predelayMode},
      {kRoomBass, c.roomBass},       {kRoomTail, c.roomTail},           {kPan, c.panorama},
      {kFar, c.panorama},            {kDelayEnable, c.delayEnable},     {kDelayTime, c.delayTime},
      {kDelayHighCut, c.delayHighCut}, {kDelayLowCut, c.delayLowCut},   {kDelayDiffusion, c.delayDiffusion},
      {kLfoTempo, c.lfoTempo},       {kLfoWave, c.lfoWave},             {kDelaySync, c.delaySync},
      {kFeedback, c.xyPad},          {kDelayMix, c.xyPad},
  };
  for (const auto& [p, element] : table)
    if (p == param) return element;
  if (param >= kCircuitBendRmulDry && param <= kCircuitBendD8) return c.circuitBend[param - kCircuitBendRmulDry];
  return nullptr;
}

bool keyCode(const std::string& name, uint32_t& code) {
  const std::pair<const char*, uint32_t> keys[] = {{"up", VirtualKey::up},       {"down", VirtualKey::down},
                                                   {"left", VirtualKey::left},   {"right", VirtualKey::right},
                                                   {"enter", VirtualKey::enter}, {"escape", VirtualKey::escape}};
  for (const auto& [n, c] : keys)
    if (lowerCase(name) == n) {
      code = c;
      return true;
    }
  return false;
}

class Snapshot {
 public:
  Snapshot() : client_(vexel::client::createClient<HalverdClient>()) { client_->setHostCommand(&host_); }
  ~Snapshot() { vexel::destroyObject(client_); }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;

  HalverdClient& client() { return *client_; }
  HalverdGUI& editor() { return *editor_; }
  vexel::window::HeadlessWindow& window() { return *static_cast<vexel::window::HeadlessWindow*>(editor_->window()); }

  void open(int32_t width, int32_t height) {
    editor_ = static_cast<HalverdGUI*>(client_->ensureGraphics());
    editor_->openUI(nullptr, nullptr, client_, vexel::gui::WindowBackend::headless);
    window().requestResize(width, height, false);
    frame();
  }
  // One timer period; while the engine runs, the audio of that period comes first.
  void frame() {
    if (signal_) {
      signal_->fill(inL_.data(), inR_.data(), kFramesPerTick);
      const float* in[2] = {inL_.data(), inR_.data()};
      float* out[2] = {outL_.data(), outR_.data()};
      vexel::client::TimeInfo time{120.0, 0, 1};
      client_->processAudioFromHost(2, in, 2, out, kFramesPerTick, time, false);
    }
    window().advanceClock(kFrameMs);
    window().tick();
    window().paint();
  }
  // Runs the engine on the test signal from now on, the displays taking it in as the
  // frames go by; the first seconds pass at once.
  void feed(double seconds) {
    client_->resetFromHost(kFeedRate, kFramesPerTick, 2, 2);
    signal_.emplace(kFeedRate);
    for (auto* v : {&inL_, &inR_, &outL_, &outR_}) v->assign(kFramesPerTick, 0.0f);
    frames(int32_t(std::ceil(seconds * kFeedRate / kFramesPerTick)));
  }
  void frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) frame();
  }
  // The centre of a control; of a drop-down, the centre of its closed row (the rest of its
  // rectangle is the list it opens).
  void pointAt(UIElement* element, int32_t dy) {
    const vexel::gui::IntRect r = element->position();
    const vexel::gui::IntRect ui = editor_->uiRect();
    const auto* list = dynamic_cast<tolvar::gui::UIDropdown*>(element);
    const int32_t y = list ? r.y0 + list->rowHeight() / 2 : (r.y0 + r.y1) / 2;
    window().mouseMove(ui.x0 + (r.x0 + r.x1) / 2, ui.y0 + y + dy, dragging_ ? 1u : 0u);
  }
  void press() {
    window().mouseDown(vexel::gui::MouseButton::left, vexel::window::MouseKeyFlags::left);
    dragging_ = true;
  }
  void release() {
    window().mouseUp(vexel::gui::MouseButton::left);
    dragging_ = false;
  }

 private:
  SilentHost host_;
  HalverdClient* client_;
  HalverdGUI* editor_ = nullptr;
  bool dragging_ = false;
  std::optional<render::TestSignal> signal_;
  std::vector<float> inL_, inR_, outL_, outR_;
};

int run(int argc, char** argv) {
  using namespace halverd::snapshot;
  Options o;
  std::string error;
  if (!parseOptions(argc, argv, o, error)) {
    std::fprintf(stderr, "halverd-snapshot: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (o.help) return std::printf("%s", kUsage), 0;
  if (o.version) return std::printf("halverd-snapshot %s\n", HALVERD_VERSION), 0;

  Snapshot shot;
  HalverdClient& client = shot.client();
  if (!o.preset.empty()) {
    vexel::client::PresetBank& bank = client.presetBank();
    std::vector<std::string> names;
    for (int32_t i = 0; i < bank.count(); ++i) names.push_back(textOf(bank.preset(i)->name()));
    const int index = findName(names, o.preset);
    if (index < 0) return fail("no preset named '" + o.preset + "'" + suggestion(names, o.preset));
    bank.preset(index)->applyToClient(client);
  }
  for (const std::string& s : o.settings) {
    const size_t eq = s.find('=');
    const int index = findParameter(client, s.substr(0, eq), error);
    if (index < 0 || !setFromText(*client.parameter(size_t(index)), s.substr(eq + 1), error)) return fail(error);
  }
  // Names are checked before the editor is built, which takes a moment.
  const std::string dragName = o.drag.substr(0, o.drag.rfind('='));
  int hoverIndex = -1, dragIndex = -1;
  if (!o.hover.empty() && (hoverIndex = findParameter(client, o.hover, error)) < 0) return fail(error);
  if (!o.drag.empty() && (dragIndex = findParameter(client, dragName, error)) < 0) return fail(error);
  std::vector<uint32_t> keys;
  for (size_t start = 0; !o.consoleKeys.empty() && start <= o.consoleKeys.size();) {
    const size_t comma = std::min(o.consoleKeys.find(',', start), o.consoleKeys.size());
    uint32_t code = 0;
    if (!keyCode(o.consoleKeys.substr(start, comma - start), code))
      return fail("'" + o.consoleKeys.substr(start, comma - start) +
                  "' is no console key (up, down, left, right, enter, escape)");
    keys.push_back(code);
    start = comma + 1;
  }

  shot.open(o.width, o.height);
  const HalverdGUI::Controls& c = shot.editor().controls();
  UIElement* hovered = hoverIndex >= 0 ? controlOf(c, hoverIndex) : nullptr;
  UIElement* dragged = dragIndex >= 0 ? controlOf(c, dragIndex) : nullptr;
  const int32_t dragBy = int32_t(std::lround(std::strtod(o.drag.c_str() + o.drag.rfind('=') + 1, nullptr)));
  if ((hoverIndex >= 0 && !hovered) || (dragIndex >= 0 && !dragged))
    return fail("that parameter has no control of its own in the editor");

  if (o.feedSeconds > 0) shot.feed(o.feedSeconds);
  if (o.console) {
    shot.pointAt(c.consoleHint, 0);
    shot.press();
    shot.release();
    shot.frames(kBootFrames);
    for (uint32_t k : keys) {
      shot.window().keyDown(k);
      shot.window().keyUp(k);
      shot.frames(20);
    }
  }
  if (hovered) shot.pointAt(hovered, 0);
  if (dragged) {
    shot.pointAt(dragged, 0);
    shot.press();
    for (int32_t step = 1; step <= 8; ++step) {
      shot.pointAt(dragged, dragBy * step / 8);
      shot.frame();
    }
  }
  shot.frames(kSettleFrames);
  if (!shot.window().writeScreenPng(o.output.c_str())) return fail("cannot write " + o.output);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
}
