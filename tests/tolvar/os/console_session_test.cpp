// The console in an editor, driven through the headless window's input path: opening it
// from the hint, the boot timing on screen, the preset browser from the keyboard with the
// plug-in's factory bank, closing and reopening, and where keys and clicks go.
#include <gtest/gtest.h>

#include <string>

#include "halverd/main.h"
#include "tolvar/os/apps/mainmenu.h"
#include "tolvar/os/apps/presets.h"
#include "tolvar/os/console_gui.h"
#include "tolvar/os/console_testkit.h"
#include "vexel/client/params.h"
#include "vexel/client/preset.h"
#include "vexel/gui/pbr_testkit.h"
#include "vexel/window/messagetranslation.h"

namespace tolvar::os {
namespace {

using testkit::ConsoleTestGUI;
using testkit::textAt;
namespace VK = vexel::window::VirtualKey;

// Converts the window's pixels from its own format to RGBA before comparing, so the golden image
// does not depend on the channel order of the window.
void expectScreen(ConsoleTestGUI& gui, const std::string& name) {
  vexel::window::HeadlessWindow& w = gui.headless();
  vexel::graphics::OwnedImage<RGBA8> rgba;
  rgba.setSize(w.screen().width, w.screen().height);
  for (int32_t y = 0; y < rgba.height; ++y)
    for (int32_t x = 0; x < rgba.width; ++x)
      rgba.at(x, y) = vexel::window::fromPixelFormat(w.screen().at(x, y), w.pixelFormat());
  vexel::gui::testing::expectMatchesGolden(rgba.view(), (name + ".png").c_str());
}

// `log` is declared before `gui` because the editor's control is given its address: it has to
// exist first and outlive the editor. The client in the base class outlives both.
class ConsoleSession : public testkit::WithHalverdClient {
 protected:
  explicit ConsoleSession(int32_t width = 320, int32_t height = 200) : gui(*client, &log, width, height) {
    gui.open(client);
  }

  halverd::TextConsole& grid() { return gui.console->console(); }
  TolvarOSLogic& os() { return gui.console->os(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) gui.frame();
  }
  // Opens the console and runs the boot sequence into the main menu.
  void openAtMainMenu() {
    // The click lands inside the hint. The boot hands over at tick 79 and the menu draws from the
    // next one, hence 80 frames. A failed assertion here leaves this helper but not the test that
    // called it.
    gui.click(13, 13);
    frames(80);
    ASSERT_EQ(os().topApp(), AppId::mainMenu);
  }

  testkit::EventLog log;
  ConsoleTestGUI gui;
};

TEST_F(ConsoleSession, TheHintOpensTheConsoleAndTheBootPlaysOnTime) {
  EXPECT_FALSE(gui.console->isVisible());
  EXPECT_FALSE(gui.isOpen());
  expectScreen(gui, "closed");  // the control under a prompt icon
  gui.click(13, 13);
  EXPECT_TRUE(gui.isOpen());
  EXPECT_TRUE(gui.console->isVisible());
  EXPECT_EQ(gui.console->position(), (IntRect{0, 0, 320, 200}));

  struct Capture {
    int tick;
    const char* percent;
    bool osFrame;
  };
  // Ticks are 15 ms each, so the bar is full at 33 x 15 = 495 ms and the corner glyph has changed
  // by 885 ms. Entries must be in ascending order: the loop below only runs forward and would
  // check an earlier tick too late.
  const Capture captures[] = {{1, "006%", false},  {7, "020%", false},  {14, "056%", false}, {20, "077%", false},
                              {27, "091%", false}, {33, "100%", false}, {59, "100%", true},  {79, "100%", true}};
  int tick = 0;
  for (const Capture& c : captures) {
    while (tick < c.tick) {
      gui.frame();
      ++tick;
    }
    EXPECT_EQ(textAt(grid(), 2, 2, 4), c.percent) << "tick " << c.tick;
    EXPECT_EQ(textAt(grid(), 9, 14, 14), "TOLVAR OS v0.2") << "tick " << c.tick;
    EXPECT_EQ(textAt(grid(), 0, 0, 1), c.osFrame ? "▛" : "┌") << "tick " << c.tick;
    // The last boot frame is the one of tick 59 again.
    expectScreen(gui, "boot_tick" + std::to_string(c.tick == 79 ? 59 : c.tick));
  }
  // Tick 79 handed over to the main menu, which draws from the next tick on.
  EXPECT_EQ(os().topApp(), AppId::mainMenu);
  // The menu took over during the last tick without drawing, so one more frame is needed before
  // its text can be read.
  gui.frame();
  EXPECT_EQ(textAt(grid(), 2, 2, 10), "HALVERD 2 ");
  EXPECT_EQ(textAt(grid(), 2, 3, 7), "v2.8.0 ");
  EXPECT_EQ(textAt(grid(), 7, 8, 9), "→ Presets");
  expectScreen(gui, "main_menu");
}

TEST_F(ConsoleSession, ThePresetBrowserWorksFromTheKeyboardAlone) {
  openAtMainMenu();
  vexel::client::PresetBank& bank = client->presetBank();
  EXPECT_TRUE(gui.key(VK::enter));
  ASSERT_EQ(os().topApp(), AppId::presets);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(gui.key(VK::down));
  EXPECT_TRUE(gui.key(VK::enter));
  gui.frame();

  const vexel::client::Preset& loaded = *bank.preset(5);
  ASSERT_EQ(std::string(loaded.name().chars, loaded.name().length), "Concrete Tunnel");
  EXPECT_EQ(bank.currentIndex(), 5);
  for (size_t k = 0; k < client->parameterCount(); ++k)
    EXPECT_FLOAT_EQ(float(client->parameter(k)->getNormalized()), loaded.values()[k]) << "parameter " << k;
  // The list may have scrolled, so the preset's row is searched for among the even rows from 4 to
  // 14 and not assumed.
  int32_t row = -1;
  for (int32_t r = 4; r < 16; r += 2)
    if (textAt(grid(), 4, r, 15) == "Concrete Tunnel") row = r;
  ASSERT_NE(row, -1);
  EXPECT_EQ(textAt(grid(), 24, row, 4), " CUR");
  // A flash lowers the background alpha from 245 to 200, and the frame just painted is still
  // within it.
  EXPECT_EQ(grid().palette()[0].a, 200);  // flashing
  expectScreen(gui, "preset_loaded");

  // The first escape leaves the browser for the menu below it; the second, in the menu, closes the
  // console.
  EXPECT_TRUE(gui.key(VK::escape));
  EXPECT_EQ(os().topApp(), AppId::mainMenu);
  EXPECT_TRUE(gui.isOpen());
  EXPECT_TRUE(gui.key(VK::escape));
  EXPECT_FALSE(gui.isOpen());
  EXPECT_FALSE(gui.console->isVisible());
  gui.frame();
  // The open console has to consume each key of this test. One it declined would have gone on to
  // the control and been logged.
  for (const std::string& event : log) EXPECT_EQ(event.find("keyDown"), std::string::npos) << event;
}

TEST_F(ConsoleSession, KeysReachTheRestOfTheEditorWhileTheConsoleIsClosed) {
  openAtMainMenu();
  gui.key(VK::enter);  // into the preset browser, then closed with it on top
  gui.click(13, 13);
  ASSERT_FALSE(gui.isOpen());
  ASSERT_EQ(os().topApp(), AppId::presets);
  // Drops what the setup logged, so that the indices below count from the first key.
  log.clear();

  // Enter in a closed preset browser would load a preset unseen.
  for (uint32_t k : {VK::down, VK::enter, VK::escape}) EXPECT_TRUE(gui.key(k));
  EXPECT_EQ(client->presetBank().currentIndex(), 0);
  EXPECT_EQ(os().presets().selectedLine(), 1);
  EXPECT_EQ(os().topApp(), AppId::presets);
  // Three keys log a press and a release each, so entries 0 and 2 are the presses of down and
  // enter. The numbers are the translated key codes, not the virtual keys sent.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0], "control keyDown 2");
  EXPECT_EQ(log[2], "control keyDown 68");

  // Open, the console declines other keys, and they too go on to the control.
  gui.click(13, 13);
  log.clear();
  EXPECT_TRUE(gui.key('A'));
  EXPECT_EQ(log.front(), "control keyDown 15");
}

TEST_F(ConsoleSession, TheHintClosesAndReopensAtTheSameApplication) {
  openAtMainMenu();
  gui.key(VK::enter);
  gui.key(VK::down);
  gui.click(13, 13);
  EXPECT_FALSE(gui.isOpen());
  EXPECT_FALSE(gui.console->isVisible());
  gui.click(13, 13);
  EXPECT_TRUE(gui.isOpen());
  EXPECT_EQ(os().topApp(), AppId::presets);
  // Closing leaves the OS state alone: the line chosen before the hint was clicked is still
  // selected, and the arrow is drawn there again.
  EXPECT_EQ(os().presets().selectedLine(), 2);
  gui.frame();
  EXPECT_EQ(textAt(grid(), 2, 8, 2), "→ ");
}

TEST_F(ConsoleSession, ResetUISizeReturnsTheEditorToItsDefaultSize) {
  // Starts away from the default size, as otherwise the reset would change nothing. The console
  // has to follow the editor in both directions.
  gui.nativeWindowResize(400, 250);
  EXPECT_EQ(gui.console->position(), (IntRect{0, 0, 400, 250}));
  openAtMainMenu();
  EXPECT_TRUE(gui.key(VK::down));
  EXPECT_TRUE(gui.key(VK::enter));
  EXPECT_EQ(gui.uiSize(), (vexel::gui::UISize{320, 200}));
  EXPECT_EQ(gui.console->position(), (IntRect{0, 0, 320, 200}));
  EXPECT_TRUE(gui.isOpen());
  EXPECT_EQ(os().topApp(), AppId::mainMenu);
  // The grid works out its place when it is drawn, so frames must pass first. Then 32 columns of 8
  // pixels leave (320 - 256) / 2 = 32 on each side.
  frames(2);
  EXPECT_EQ(grid().offsetX(), 32);
}

TEST_F(ConsoleSession, FramesStopASecondAfterClosing) {
  openAtMainMenu();
  gui.click(13, 13);
  ASSERT_FALSE(gui.isOpen());
  const double closedAt = os().idleTime();
  frames(100);  // 1.5 s
  const double stoppedAt = os().idleTime();
  // Of the 1.5 s that pass, only the first second may count. The tolerance is just over one 15 ms
  // tick, as the stop falls on a whole frame.
  EXPECT_NEAR(stoppedAt - closedAt, 1.0, 0.016);
  frames(10);
  // Exact equality is right here: without any frame the clock is not touched at all.
  EXPECT_EQ(os().idleTime(), stoppedAt);
  const double appTime = os().appTime();
  gui.click(13, 13);
  gui.frame();
  EXPECT_NEAR(os().appTime(), appTime + 0.015, 1e-9);  // the app time ran only while open
}

TEST_F(ConsoleSession, TheMouseMovesClicksAndScrollsInTheGrid) {
  openAtMainMenu();
  // The grid sits at (32, 20) with 8-pixel cells.
  gui.headless().mouseMove(32 + 7 * 8 + 3, 20 + 10 * 8 + 3);
  // The point is (91, 103), so the column is (91 - 32) / 8 = 7 and the row (103 - 20) / 8 = 10,
  // which is where item 1 is drawn.
  EXPECT_EQ(gui.console->mouseColumn(), 7);
  EXPECT_EQ(gui.console->mouseRow(), 10);
  EXPECT_EQ(os().mainMenu().selected(), 1);
  frames(10);
  // The ten frames before this make the idle time non-zero, so a mouse event that reset it would
  // be noticed below.
  const double idle = os().idleTime();
  gui.headless().mouseMove(32 + 7 * 8 + 5, 20 + 10 * 8 + 6);  // the same cell: no OS frame
  EXPECT_EQ(os().idleTime(), idle);
  gui.headless().mouseMove(10, 100);  // into the margin: one frame, the idle time runs on
  EXPECT_EQ(gui.console->mouseColumn(), -1);
  EXPECT_EQ(os().idleTime(), idle);

  gui.click(32 + 8 * 8, 20 + 8 * 8 + 4);  // "Presets"
  EXPECT_TRUE(gui.isOpen());
  ASSERT_EQ(os().topApp(), AppId::presets);
  // A wheel notch is 120 on Windows. Four notches towards the user scroll the list down by four
  // lines.
  EXPECT_TRUE(gui.headless().mouseWheel(100, 100, -120 * 4));
  EXPECT_EQ(os().presets().scroll(), 4);

  // A click in the margin closes the console.
  gui.click(5, 100);
  EXPECT_FALSE(gui.isOpen());
}

// At a width of 824 the root passes a layout scale of exactly 1 to the console.
class ConsoleInTheEditorSize : public ConsoleSession {
 protected:
  ConsoleInTheEditorSize() : ConsoleSession(824, 584) {}
};

TEST_F(ConsoleInTheEditorSize, TheGridSitsAtItsOffsetAndTheMarginCloses) {
  gui.click(13, 13);
  gui.frame();
  // Scale 3 makes the cells 24 pixels wide and high. The grid is then 768 x 480, centred with (824
  // - 768) / 2 = 28 and (584 - 480) / 2 = 52.
  EXPECT_EQ(grid().scale(), 3);
  EXPECT_EQ(grid().offsetX(), 28);
  EXPECT_EQ(grid().offsetY(), 52);
  // This is the very first pixel of cell (0, 0) and belongs to the grid. At x = 27, one pixel to
  // the left, the margin begins and a click closes the console.
  gui.click(28, 52);
  EXPECT_TRUE(gui.isOpen());
  EXPECT_EQ(gui.console->mouseColumn(), 0);
  EXPECT_EQ(gui.console->mouseRow(), 0);
  gui.click(27, 60);
  EXPECT_FALSE(gui.isOpen());
}

// This root does not lay the console out by itself, which separates two effects: focus switches
// `active` at once, while visibility and position change when `updateLayout` runs.
TEST(ConsoleWithoutLayout, FocusSwitchesTheOSButNotTheVisibility) {
  halverd::HalverdClient* client = vexel::client::createClient<halverd::HalverdClient>();
  {
    // The inner scope destroys the root and its console before the client they refer to is
    // destroyed by hand below.
    testkit::EventLog log;
    vexel::gui::testkit::TestRoot root(&log, 320, 200);
    auto* console = vexel::createObject<UITolvarConsole>(root.context(), *client, consoleBootArt(),
                                                         consoleMenuHeaderArt());
    root.addChild(console);
    root.context()->setFocused(console);
    EXPECT_TRUE(console->os().active);
    EXPECT_TRUE(console->isVisible());
    root.context()->clearFocus();
    EXPECT_FALSE(console->os().active);
    EXPECT_TRUE(console->isVisible());
    console->updateLayout(1.0f);
    EXPECT_FALSE(console->isVisible());
    EXPECT_EQ(console->position(), (IntRect{0, 0, 320, 200}));
  }
  vexel::destroyObject(client);
}

}  // namespace
}  // namespace tolvar::os
