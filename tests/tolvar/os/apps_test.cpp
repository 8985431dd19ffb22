// The console's applications: the boot timing, the main menu's texts and entries, and the
// preset browser over the plug-in's real factory bank and over a bank of three.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "halverd/main.h"
#include "tolvar/os/apps/mainmenu.h"
#include "tolvar/os/apps/presets.h"
#include "tolvar/os/console_testkit.h"
#include "vexel/client/params.h"
#include "vexel/client/preset.h"
#include "vexel/client/test_client.h"
#include "vexel/gui/element_testkit.h"

namespace tolvar::os {
namespace {

using testkit::OSRig;
using testkit::textAt;
using vexel::client::makeText;
namespace Key = vexel::gui::Key;

// Each test drives a console through ticks, keys or mouse events on an OSRig, then checks both the
// applications' state and the character cells they drew. The base class supplies the plug-in's
// client with its factory bank; tests needing another name or bank build their own client. Most
// tests first call boot() to get past the boot sequence to the main menu, from which Enter opens
// the preset browser. Positions are given in cells as column, then row.
class ConsoleApps : public testkit::WithHalverdClient {
 protected:
  // The row of the browser line showing a text, or -1.
  static int32_t rowShowing(const OSRig& rig, const std::string& text) {
    // Searches from the top and stops at the first match, so a text shown twice gives its upper
    // row.
    for (int32_t r = 0; r < 20; ++r)
      if (rig.row(r).find(text) != std::string::npos) return r;
    return -1;
  }
};

TEST_F(ConsoleApps, TheBootAnimationKeepsItsTiming) {
  OSRig rig(*client);
  struct Case {
    int tick;
    const char* percent;
    bool osFrame;
  };
  // Most neighbouring entries sit on both sides of a change, such as ticks 6 and 7 for 006% to
  // 020%, or 58 and 59 for the new frame. The entries must stay in ascending order, since a single
  // rig runs through them and cannot go back.
  const Case cases[] = {{1, "006%", false},  {6, "006%", false},  {7, "020%", false},  {13, "020%", false},
                        {14, "056%", false}, {20, "077%", false}, {27, "091%", false}, {32, "091%", false},
                        {33, "100%", false}, {58, "100%", false}, {59, "100%", true},  {78, "100%", true}};
  int done = 0;
  for (const Case& c : cases) {
    // Ticks only the difference to the case before: from 7 to 13 this makes six ticks.
    while (done < c.tick) {
      rig.tick();
      ++done;
    }
    EXPECT_EQ(rig.os.topApp(), AppId::boot) << "tick " << c.tick;
    EXPECT_EQ(textAt(rig.console, 2, 2, 4), c.percent) << "tick " << c.tick;
    EXPECT_EQ(textAt(rig.console, 9, 14, 14), "TOLVAR OS v0.2") << "tick " << c.tick;
    EXPECT_EQ(testkit::foregroundAt(rig.console, 9, 14), 11);
    EXPECT_EQ(textAt(rig.console, 0, 0, 1), c.osFrame ? "▛" : "┌") << "tick " << c.tick;
  }
  rig.tick();  // tick 79: past t = 2 the main menu replaces the boot sequence
  EXPECT_EQ(rig.os.topApp(), AppId::mainMenu);
  // A depth of 1 shows that the menu took the boot sequence's place instead of being stacked on
  // top of it.
  EXPECT_EQ(rig.os.depth(), 1);
  rig.tick();
  EXPECT_EQ(textAt(rig.console, 2, 2, 9), "HALVERD 2");
}

TEST_F(ConsoleApps, EscapeEndsTheBootSequence) {
  OSRig rig(*client);
  // Enter is tried first to show that the sequence does not end on just any key.
  rig.key(Key::enter);
  EXPECT_EQ(rig.os.topApp(), AppId::boot);
  rig.key(Key::escape);
  EXPECT_EQ(rig.os.topApp(), AppId::mainMenu);
}

TEST_F(ConsoleApps, TheMainMenuShowsTheNameAndVersionAndItsEntries) {
  OSRig rig(*client);
  rig.boot();
  // The trailing space is part of the check: the cell after the name must be blank.
  EXPECT_EQ(textAt(rig.console, 2, 2, 10), "HALVERD 2 ");
  EXPECT_EQ(testkit::foregroundAt(rig.console, 2, 2), 12);
  EXPECT_EQ(textAt(rig.console, 2, 3, 7), "v2.8.0 ");
  EXPECT_EQ(testkit::foregroundAt(rig.console, 3, 3), 4);
  EXPECT_EQ(textAt(rig.console, 7, 8, 9), "→ Presets");
  EXPECT_EQ(textAt(rig.console, 7, 10, 15), "  Reset UI Size");
  EXPECT_EQ(textAt(rig.console, 7, 12, 6), "  Exit");
  // The count is in cells, not bytes: each arrow takes one cell but several bytes in UTF-8, so
  // this text fills 25 cells.
  EXPECT_EQ(textAt(rig.console, 2, 18, 25), "↑Up ↓Down ⏎Browse presets");
  std::string rule;
  for (int i = 0; i < 30; ++i) rule += "─";
  EXPECT_EQ(textAt(rig.console, 1, 17, 30), rule);
  EXPECT_EQ(textAt(rig.console, 0, 0, 1), "▛");
}

TEST_F(ConsoleApps, TitlesAreCutTo15BytesAndOnlyThePluginNameIsUpperCased) {
  vexel::client::testing::ClientHolder lower([](vexel::client::testing::TestClient& c) {
    c.infoToBuild.pluginName = makeText("long plug-in name, lower case");
    c.infoToBuild.publicVersion = {12, 345, 6789};
  });
  OSRig rig(*lower);
  rig.boot();
  // The 15 bytes kept are "long plug-in na"; the sixteenth cell must be blank.
  EXPECT_EQ(textAt(rig.console, 2, 2, 16), "LONG PLUG-IN NA ");
  EXPECT_EQ(textAt(rig.console, 2, 3, 13), "v12.345.6789 ");

  // Set after booting and picked up by the next tick. The override is cut at the same 15 bytes but
  // keeps its lower case.
  rig.look.titleOverride = makeText("my own title, not shouted");
  rig.tick();
  EXPECT_EQ(textAt(rig.console, 2, 2, 16), "my own title, n ");
}

TEST_F(ConsoleApps, MenuEntriesResetTheSizeAndCloseTheConsole) {
  vexel::gui::testkit::EventLog log;
  vexel::gui::testkit::TestRoot root(&log, 824, 584);
  // The rig gets the context of a root element here, so that the size request of the menu entry
  // arrives somewhere the test can read it.
  OSRig rig(*client, root.context());
  rig.boot();
  rig.key(Key::down);
  rig.key(Key::enter);
  ASSERT_EQ(root.resizeRequests.size(), 1u);
  EXPECT_EQ(root.resizeRequests[0], (vexel::gui::UISize{824, 584}));
  EXPECT_FALSE(rig.os.closeRequested);

  rig.key(Key::down);
  rig.key(Key::left);  // left chooses the back item
  EXPECT_TRUE(rig.os.closeRequested);
  // Cleared by hand, so that the next check sees the request made by Escape and not the one left
  // by the Exit entry.
  rig.os.closeRequested = false;
  rig.key(Key::escape);
  EXPECT_TRUE(rig.os.closeRequested);
  // Escape on the menu only asks for the console to be closed; the menu itself stays the top
  // application.
  EXPECT_EQ(rig.os.topApp(), AppId::mainMenu);
}

TEST_F(ConsoleApps, ThePresetBrowserLoadsFromTheKeyboardAlone) {
  OSRig rig(*client);
  vexel::client::PresetBank& bank = client->presetBank();
  ASSERT_EQ(bank.count(), 14);
  ASSERT_EQ(bank.currentIndex(), 0);
  rig.boot();
  rig.key(Key::enter);
  ASSERT_EQ(rig.os.topApp(), AppId::presets);
  EXPECT_EQ(textAt(rig.console, 2, 2, 18), "PRESETS (14 found)");
  // First visit: the current preset's line is selected, on blue, marked " CUR".
  EXPECT_EQ(rig.os.presets().selectedLine(), 1);
  EXPECT_EQ(textAt(rig.console, 2, 4, 14), "  Back to Menu");
  EXPECT_EQ(textAt(rig.console, 2, 6, 2), "→ ");
  EXPECT_EQ(textAt(rig.console, 24, 6, 4), " CUR");
  EXPECT_EQ(testkit::backgroundAt(rig.console, 4, 6), 4);
  // The dots show that more lines follow below the six visible ones.
  EXPECT_EQ(textAt(rig.console, 4, 16, 3), "...");
  EXPECT_EQ(textAt(rig.console, 30, 3, 1), "▲");

  // A live edit of the current preset is kept in it when another one is loaded.
  vexel::client::Parameter* far = client->parameter(halverd::kFar);
  far->setFromHost(0.25);
  for (int i = 0; i < 5; ++i) rig.key(Key::down);
  EXPECT_EQ(rig.os.presets().selectedLine(), 6);
  EXPECT_NE(textAt(rig.console, 2, 18, 28).find("Load preset 6/14"), std::string::npos);
  rig.key(Key::enter);

  const vexel::client::Preset& loaded = *bank.preset(5);
  EXPECT_EQ(std::string(loaded.name().chars, loaded.name().length), "Concrete Tunnel");
  EXPECT_EQ(bank.currentIndex(), 5);
  // Loading must reach each of the client's parameters, not just the edited one.
  for (size_t k = 0; k < client->parameterCount(); ++k)
    EXPECT_FLOAT_EQ(float(client->parameter(k)->getNormalized()), loaded.values()[k]) << "parameter " << k;
  // The edit was made on the live parameter, so finding it in preset 0 shows that the bank stored
  // the current values before switching.
  EXPECT_FLOAT_EQ(bank.preset(0)->values()[halverd::kFar], 0.25f);
  const int32_t row = rowShowing(rig, "Concrete Tunnel");
  // Stops the test when the name is not on screen, since the row -1 would be useless for the cell
  // reads below.
  ASSERT_GE(row, 4);
  EXPECT_EQ(textAt(rig.console, 24, row, 4), " CUR");
  // The search starts at the top, so this also shows that no higher row still carries the marker.
  EXPECT_EQ(rowShowing(rig, " CUR"), row);
  EXPECT_EQ(rig.console.palette()[0].a, 200);  // the flash

  // Loading preset 0 again brings the kept edit back.
  for (int i = 0; i < 5; ++i) rig.key(Key::up);
  // Right loads the selected line just as Enter does.
  rig.key(Key::right);
  EXPECT_EQ(bank.currentIndex(), 0);
  EXPECT_NEAR(far->getNormalized(), 0.25, 1e-6);

  // Escape twice: back to the menu with its selection, then closed.
  rig.key(Key::escape);
  EXPECT_EQ(rig.os.topApp(), AppId::mainMenu);
  // The menu kept its selection on Presets, entry 0, while the browser was open.
  EXPECT_EQ(rig.os.mainMenu().selected(), 0);
  EXPECT_FALSE(rig.os.closeRequested);
  rig.key(Key::escape);
  EXPECT_TRUE(rig.os.closeRequested);
}

TEST_F(ConsoleApps, UpFromTheFirstLineWrapsToTheLastAndScrolls) {
  OSRig rig(*client);
  rig.boot();
  rig.key(Key::enter);
  rig.key(Key::up);
  rig.key(Key::up);
  EXPECT_EQ(rig.os.presets().selectedLine(), 15);
  EXPECT_EQ(rig.os.presets().scroll(), 10);
  EXPECT_EQ(textAt(rig.console, 2, 14, 14), "← Back to Menu");
  EXPECT_EQ(textAt(rig.console, 4, 16, 3), "   ");  // nothing more below
  rig.key(Key::left);  // left on a Back to Menu line goes back
  EXPECT_EQ(rig.os.topApp(), AppId::mainMenu);
}

TEST_F(ConsoleApps, ThePresetBrowserFollowsTheMouseAndTheWheel) {
  OSRig rig(*client);
  rig.boot();
  rig.key(Key::enter);
  AppPresets& presets = rig.os.presets();

  // A line owns both of its rows, so row 9 belongs to the line drawn at row 8. Moving the mouse
  // only selects; the current preset stays.
  rig.os.onMouseMove(rig.console, 10, 9);  // visible line 2
  EXPECT_EQ(presets.selectedLine(), 2);
  EXPECT_EQ(client->presetBank().currentIndex(), 0);
  rig.os.onMouseMove(rig.console, 25, 11);  // right of the lines: no hit
  EXPECT_EQ(presets.selectedLine(), 2);

  rig.os.onMouseWheel(rig.console, -3, 10, 9);
  EXPECT_EQ(presets.scroll(), 3);
  // The scroll is held between 0 and 10, however many notches arrive at once.
  rig.os.onMouseWheel(rig.console, -30, 10, 9);
  EXPECT_EQ(presets.scroll(), 10);
  rig.os.onMouseWheel(rig.console, 30, 10, 9);
  EXPECT_EQ(presets.scroll(), 0);

  // The scrollbar: down arrow, up arrow, then the bottom of the track.
  rig.os.onMouseClick(rig.console, 30, 16);
  EXPECT_EQ(presets.scroll(), 1);
  rig.os.onMouseClick(rig.console, 30, 3);
  EXPECT_EQ(presets.scroll(), 0);
  // A click at the bottom of the track jumps straight to the largest scroll instead of moving by
  // one line. The clicks below rely on this scroll of 10.
  rig.os.onMouseClick(rig.console, 30, 15);
  EXPECT_EQ(presets.scroll(), 10);

  // A click on a line loads its preset: line 12 (preset 11) is third from the top at scroll 10.
  rig.os.onMouseClick(rig.console, 2, 8);
  EXPECT_EQ(client->presetBank().currentIndex(), 11);
  EXPECT_EQ(presets.selectedLine(), 12);
  rig.os.onMouseClick(rig.console, 12, 15);  // the lower Back to Menu
  EXPECT_EQ(rig.os.topApp(), AppId::mainMenu);
}

TEST_F(ConsoleApps, AShortBankStartsAtTheTopWithoutScrolling) {
  vexel::client::testing::ClientHolder three([](vexel::client::testing::TestClient& c) {
    // Builds the bank from default presets that differ in name only, which is enough for a test of
    // the layout.
    c.presetsToBuild = [](vexel::client::Client& owner) {
      vexel::Vec<vexel::client::Preset*> presets;
      for (const char* name : {"First", "Second", "Third"}) {
        vexel::client::Preset* p = vexel::client::makeDefaultPreset(owner);
        p->setName(name, std::strlen(name));
        presets.push(p);
      }
      return presets;
    };
  });
  OSRig rig(*three);
  rig.boot();
  rig.key(Key::enter);
  // Five lines fit into the six visible places, so the largest scroll is 0 and the wheel has
  // nowhere to go.
  rig.os.onMouseWheel(rig.console, -2, -1, -1);
  EXPECT_EQ(rig.os.presets().scroll(), 0);
  EXPECT_EQ(textAt(rig.console, 2, 4, 14), "  Back to Menu");
  EXPECT_EQ(textAt(rig.console, 2, 6, 7), "→ First");
  EXPECT_EQ(textAt(rig.console, 4, 10, 5), "Third");
  EXPECT_EQ(textAt(rig.console, 4, 12, 12), "Back to Menu");
  // The sixth place stays blank: the five lines use rows 4 to 12.
  EXPECT_EQ(textAt(rig.console, 4, 14, 12), "            ");
  EXPECT_EQ(textAt(rig.console, 4, 16, 3), "   ");
  EXPECT_EQ(textAt(rig.console, 30, 3, 1), " ");  // no scrollbar
  for (int i = 0; i < 4; ++i) rig.key(Key::down);
  EXPECT_EQ(rig.os.presets().selectedLine(), 0);
  EXPECT_EQ(rig.os.presets().scroll(), 0);
}

}  // namespace
}  // namespace tolvar::os
