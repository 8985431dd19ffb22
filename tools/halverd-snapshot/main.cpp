// halverd-snapshot: renders the plug-in's editor in the headless window and writes what
// the producer would see as a PNG, optionally with the console open, a control hovered or
// held in a drag, and the displays fed by the audio engine.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "editor_snapshot.h"
#include "halverd/gui.h"
#include "halverd/main.h"
#include "halverd/panorama.h"
#include "halverd/version.h"
#include "names.h"
#include "output_file.h"
#include "snapshot_options.h"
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
using halverd::render::extensionOf;
using halverd::render::findName;
using halverd::render::lowerCase;
using halverd::render::suggestion;
using vexel::gui::UIElement;
namespace VirtualKey = vexel::window::VirtualKey;

constexpr int32_t kBootFrames = 300;     // 4.5 s: the boot sequence and its fade are over
// At 15 ms a frame this is 600 ms of editor time.
constexpr int32_t kSettleFrames = 40;    // hover and switch animations come to rest

int fail(const std::string& message) {
  std::fprintf(stderr, "halverd-snapshot: %s\n", message.c_str());
  return 1;
}

// Copies by the stored length, so the characters need no terminating zero.
std::string textOf(vexel::client::Text t) { return std::string(t.chars, t.length); }

std::vector<std::string> parameterNames(HalverdClient& client) {
  std::vector<std::string> names;
  for (size_t i = 0; i < client.parameterCount(); ++i) names.push_back(textOf(client.parameter(i)->name()));
  return names;
}

// A negative result means that no name matched; error then holds the sentence, with a suggestion
// added. The index also serves controlFor, so it must stay the parameter's own number.
int findParameter(HalverdClient& client, const std::string& name, std::string& error) {
  const std::vector<std::string> names = parameterNames(client);
  const int index = findName(names, name);
  if (index < 0) error = "no parameter named '" + name + "'" + suggestion(names, name);
  return index;
}

// A value in the parameter's own text: a number, a choice label or a switch word.
bool setFromText(vexel::client::Parameter& p, std::string text, std::string& error) {
  double normalized = 0;
  // Switch words are reduced to the two the parameter is given to parse: "ON" becomes "on" and
  // then "yes", "0" becomes "no". Any other text goes on unchanged and is left for the parameter
  // to judge.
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
    // From here on the label itself is parsed, in its own spelling, whatever form of it findName
    // accepted.
    text = labels[size_t(index)];
  }
  // The finite check keeps an infinite or undefined number from reaching the parameter even when
  // the parse reports success.
  if (!p.normalizedValueFromString(text.c_str(), text.size(), normalized) || !std::isfinite(normalized)) {
    error = "'" + text + "' is no value of " + textOf(p.name());
    return false;
  }
  p.setFromHost(normalized);
  return true;
}

// The table is in lower case, so lowering the given name makes the comparison ignore case. code is
// left untouched when no name matches.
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

// Returns the exit code: 2 for a wrong command line, 1 for any later failure reported through
// fail(), 0 for success. The order matters: preset, then single settings, then the editor, then
// audio, console and mouse, and the picture last.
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

  // The picture's name is checked, and its temporary file made, before the editor is built.
  if (extensionOf(o.output) != "png")
    return fail("'" + o.output + "': the picture is written as PNG, so its name ends in .png");
  // The picture goes to this object's temporary path and takes its final name in commit() at the
  // very end, so a failure on the way returns before that step.
  render::OutputFile output("halverd-snapshot");
  if (!output.open(o.output, o.force, error)) return fail(error);
  ::close(output.takeDescriptor());

  halverd::snapshot::EditorSnapshot shot;
  HalverdClient& client = shot.client();
  if (!o.preset.empty()) {
    vexel::client::PresetBank& bank = client.presetBank();
    std::vector<std::string> names;
    for (int32_t i = 0; i < bank.count(); ++i) names.push_back(textOf(bank.preset(i)->name()));
    const int index = findName(names, o.preset);
    if (index < 0) return fail("no preset named '" + o.preset + "'" + suggestion(names, o.preset));
    // Applied before the --set values, so that these change single parameters on top of the
    // preset.
    bank.preset(index)->applyToClient(client);
  }
  for (const std::string& s : o.settings) {
    // parseOptions has made sure that there is an equals sign. The first one splits, so the value
    // may contain more: "A=b=c" gives the name "A" and the value "b=c".
    const size_t eq = s.find('=');
    const int index = findParameter(client, s.substr(0, eq), error);
    if (index < 0 || !setFromText(*client.parameter(size_t(index)), s.substr(eq + 1), error)) return fail(error);
  }
  // Names are checked before the editor is built, which takes a moment.
  const std::string dragName = o.drag.substr(0, o.drag.rfind('='));
  // -1 stands for an option that was not given, which the checks after open() rely on to tell it
  // from a parameter without a control.
  int hoverIndex = -1, dragIndex = -1;
  if (!o.hover.empty() && (hoverIndex = findParameter(client, o.hover, error)) < 0) return fail(error);
  if (!o.drag.empty() && (dragIndex = findParameter(client, dragName, error)) < 0) return fail(error);
  std::vector<uint32_t> keys;
  // Walks the comma-separated list. For "up,down" start is 0, then 3, then 8, which is past the
  // size of 7 and ends the loop. The comparison includes the size itself, so a trailing comma
  // yields an empty name and is refused.
  for (size_t start = 0; !o.consoleKeys.empty() && start <= o.consoleKeys.size();) {
    // The minimum turns npos, for the last name, into the end of the text.
    const size_t comma = std::min(o.consoleKeys.find(',', start), o.consoleKeys.size());
    const std::string name = o.consoleKeys.substr(start, comma - start);
    uint32_t code = 0;
    if (!keyCode(name, code)) return fail("'" + name + "' is no console key (up, down, left, right, enter, escape)");
    keys.push_back(code);
    start = comma + 1;
  }

  shot.open(o.width, o.height);
  // Pan and Far are set in the panorama, Feedback and Delay Mix in the XY pad.
  UIElement* hovered = hoverIndex >= 0 ? shot.editor().controlFor(hoverIndex) : nullptr;
  UIElement* dragged = dragIndex >= 0 ? shot.editor().controlFor(dragIndex) : nullptr;
  // Without --drag, rfind returns npos and adding 1 wraps to 0, so the pointer stays inside the
  // text; the result is then not used.
  const int32_t dragBy = int32_t(std::lround(std::strtod(o.drag.c_str() + o.drag.rfind('=') + 1, nullptr)));
  if ((hoverIndex >= 0 && !hovered) || (dragIndex >= 0 && !dragged))
    return fail("that parameter has no control of its own in the editor");

  if (o.feedSeconds > 0) {
    shot.feed(o.feedSeconds);
  } else {
    // Without audio the displays still need one chunk at the transport's start to have a position
    // to show.
    shot.placeAtStart();
  }
  if (o.console) {
    // The console is opened as a user would do it, with a click on its hint. The boot frames must
    // pass before the keys are sent, or they would arrive during the boot sequence.
    shot.pointAt(shot.editor().parts().consoleHint, 0);
    shot.press();
    shot.release();
    shot.frames(kBootFrames);
    for (uint32_t k : keys) {
      shot.window().keyDown(k);
      shot.window().keyUp(k);
      // 300 ms of editor time between keys, so each one takes effect before the next.
      shot.frames(20);
    }
  }
  // The mouse goes to its final place after the console click, which would have moved it away
  // again. When both options are given, the drag comes second and takes the mouse.
  if (hovered) shot.pointAt(hovered, 0);
  if (dragged) {
    shot.pointAt(dragged, 0);
    shot.press();
    // The drag moves in eight steps with a frame after each, so the control sees a movement and
    // not one jump. Each offset is computed from the whole distance, so rounding does not add up:
    // for -60 the steps are -7, -15, -22 and so on to exactly -60. The button is not released,
    // because the picture shows the control held.
    for (int32_t step = 1; step <= 8; ++step) {
      shot.pointAt(dragged, dragBy * step / 8);
      shot.frame();
    }
  }
  shot.frames(kSettleFrames);
  if (!shot.window().writeScreenPng(output.temporaryPath().c_str())) return fail("cannot write " + o.output);
  return output.commit(error) ? 0 : fail(error);
}

}  // namespace

int main(int argc, char** argv) {
  // Running out of memory ends with the usual message and exit code 1 instead of an uncaught
  // exception.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
}
