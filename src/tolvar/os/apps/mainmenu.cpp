/*
 * Draws the whole menu on each call: header art and frame first, then the name and version over
 * them, then the item list. The shared menu helper turns the frame's input into a chosen item,
 * which launches the preset app, asks for a resize or asks the console to close.
 */
#include "tolvar/os/apps/mainmenu.h"

#include <cstdio>
#include <cstring>

#include "vexel/client/client.h"
#include "vexel/gui/context.h"

namespace tolvar::os {

using vexel::client::makeText;

namespace {

// As a layer mask, -1 has every bit set, where the boot animation passes a single bit.
constexpr int32_t kAllLayers = -1;

// The arrow's bytes end their own literal because an E directly after \x90 would be read as one
// more hex digit.
constexpr Text kItems[] = {
    makeText("Presets"),
    makeText("Reset UI Size"),
    makeText("\xE2\x86\x90" "Exit"),
};
constexpr Text kHelps[] = {
    makeText("<lblue>\xE2\x86\x91</lblue>Up <lblue>\xE2\x86\x93</lblue>Down <lblue>\xE2\x8F\x8E</lblue>Browse presets"),
    makeText("<lblue>\xE2\x86\x91</lblue>Up <lblue>\xE2\x86\x93</lblue>Down <lblue>\xE2\x8F\x8E</lblue>100% Size"),
    makeText("<lblue>\xE2\x86\x91</lblue>Up <lblue>\xE2\x86\x93</lblue>Down <lblue>\xE2\x8F\x8E</lblue>Exit to plug-in"),
};
// These values are positions in kItems and kHelps, so reordering the items means renumbering here.
enum : int32_t { kPresetsItem = 0, kResetSizeItem = 1, kExitItem = 2 };

// At most 15 bytes of the text.
Text shortened(Text text, char (&buffer)[16]) {
  std::snprintf(buffer, sizeof buffer, "%.*s", int(text.length > 15 ? 15 : text.length), text.chars);
  return {std::strlen(buffer), buffer};
}

}  // namespace

void AppMainMenu::run(TextConsole& console, TolvarOSInput input) {
  console.top().background = 0;
  console.printXP(headerArt_.data, headerArt_.size, kAllLayers);
  os_.drawFrame(console, true);

  char title[16];
  Text shown;
  if (titleOverride_.length > 0) {
    shown = shortened(titleOverride_, title);
  } else {
    shown = shortened(os_.getClient().info().pluginName, title);
    // shown already points into title, so editing the buffer changes what is printed. Only ASCII a
    // to z is touched, and an override keeps its case.
    for (size_t i = 0; i < shown.length; ++i)
      if (title[i] >= 'a' && title[i] <= 'z') title[i] = char(title[i] - 'a' + 'A');
  }
  console.top().foreground = 12;
  moveCursor(console, 2, 2);
  cprint(console, shown);

  const vexel::client::PluginVersion& v = os_.getClient().info().publicVersion;
  char version[16];
  const int written = std::snprintf(version, sizeof version, "%d.%d.%d", v.major, v.minor, v.patch);
  console.top().foreground = 4;
  moveCursor(console, 2, 3);
  print(console, makeText("v"));
  console.cprint(version, written < 0 ? 0 : std::strlen(version));

  switch (os_.menu(console, input, selected_, 7, 8, 3, kItems, kHelps)) {
    case kPresetsItem:
      os_.launchApp(AppId::presets);
      break;
    case kResetSizeItem:
      if (vexel::gui::IUIContext* context = os_.getUIContext())
        context->requestUIResize(context->getDefaultUIWidth(), context->getDefaultUIHeight());
      break;
    case kExitItem:
      os_.closeConsole();
      break;
    default:
      break;
  }
  if (input.keyPressed && input.key == vexel::gui::Key::escape) os_.closeConsole();
}

}  // namespace tolvar::os
