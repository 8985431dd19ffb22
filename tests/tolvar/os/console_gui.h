#pragma once
// A small editor root holding the console and its hint over one stand-in control, driven
// through the headless window like the plug-in's editor.
#include "tolvar/os/console.h"
#include "tolvar/os/console_art.h"
#include "vexel/gui/element_testkit.h"
#include "vexel/gui/graphics.h"
#include "vexel/window/headlesswindow.h"

namespace tolvar::os::testkit {

using vexel::gui::testkit::EventLog;
using vexel::gui::testkit::LoggingElement;

inline vexel::gui::SizeConstraints anySize(int32_t width, int32_t height) {
  vexel::gui::SizeConstraints c;
  c.kind = vexel::gui::SizeConstraintsKind::freeSize;
  c.defaultWidth = width;
  c.defaultHeight = height;
  c.minWidth = c.minHeight = 1;
  c.maxWidth = c.maxHeight = 4096;
  return c;
}

// The root draws the base checker everywhere, so that every map pixel is defined.
class ConsoleTestGUI final : public vexel::gui::GUIGraphics {
 public:
  ConsoleTestGUI(vexel::client::Client& client, EventLog* log, int32_t width, int32_t height)
      : GUIGraphics(anySize(width, height), vexel::gui::ElementFlags::pbr) {
    namespace Flags = vexel::gui::ElementFlags;
    console = vexel::createObject<UITolvarConsole>(&uiContext(), client, consoleBootArt(), consoleMenuHeaderArt());
    console->look().themeIndex = 14;
    console->setZOrder(10);
    addChild(console);
    hint = vexel::createObject<UITolvarConsoleHint>(&uiContext(), Flags::raw | Flags::animated, *console);
    hint->iconColour = {221, 208, 217, 255};
    hint->frameColour = {120, 120, 130, 255};
    hint->innerColour = {120, 120, 130, 255};
    hint->hoverColour = {255, 236, 181, 255};
    hint->setPosition({2, 2, 24, 24});
    hint->setZOrder(11);
    addChild(hint);
    // Added after the console, so that the walk offers keys to the console first.
    control = vexel::createObject<LoggingElement>(&uiContext(), "control", log);
    control->handlesKeys = true;
    control->setPosition({40, 30, 200, 120});
    addChild(control);
  }

  void onReflow() override { console->updateLayout(float(width()) / 824.0f); }

  vexel::window::HeadlessWindow& headless() { return *static_cast<vexel::window::HeadlessWindow*>(window()); }
  // The client answers the root's resize questions (it has no host: the window resizes itself).
  void open(vexel::client::IClient* client) {
    openUI(nullptr, nullptr, client, vexel::gui::WindowBackend::headless);
    frame();
  }
  // One period of the 15 ms timer: tick, then paint what it invalidated.
  void frame() {
    headless().advanceClock(15);
    headless().tick();
    headless().paint();
  }
  void click(int32_t x, int32_t y) {
    headless().mouseMove(x, y);
    headless().mouseDown(vexel::gui::MouseButton::left, vexel::window::MouseKeyFlags::left);
    headless().mouseUp(vexel::gui::MouseButton::left);
  }
  bool key(uint32_t virtualKey) {
    const bool handled = headless().keyDown(virtualKey);
    headless().keyUp(virtualKey);
    return handled;
  }
  bool isOpen() { return uiContext().focused() == console; }

  UITolvarConsole* console;
  UITolvarConsoleHint* hint;
  LoggingElement* control;
};

}  // namespace tolvar::os::testkit
