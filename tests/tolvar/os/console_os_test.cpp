// The console OS on a bare grid: the application stack, event frames, clocks, flash,
// blink, palette and the drawing services.
#include <gtest/gtest.h>

#include <cmath>

#include "halverd/main.h"
#include "tolvar/os/apps/mainmenu.h"
#include "tolvar/os/console_testkit.h"
#include "vexel/client/client.h"

namespace tolvar::os {
namespace {

using testkit::OSRig;
using testkit::textAt;
using vexel::client::makeText;
namespace Key = vexel::gui::Key;

// The base class creates the client before `rig` is initialised from it and destroys it after
// `rig` is gone. The OS holds on to that client, so this order must stay.
class ConsoleOS : public testkit::WithHalverdClient {
 protected:
  OSRig rig{*client};
};

// Launching the application that is already on top must not stack it again: two launches of
// presets over boot give depth 2, and a single exit is back at 1.
TEST_F(ConsoleOS, TheAppStackStacksOnceAndNeverEmpties) {
  TolvarOSLogic& os = rig.os;
  EXPECT_EQ(os.topApp(), AppId::boot);
  os.launchApp(AppId::presets);
  os.launchApp(AppId::presets);
  EXPECT_EQ(os.depth(), 2);
  os.exitApp();
  EXPECT_EQ(os.depth(), 1);

  // Replacing swaps the top entry, so the depth stays 1. Exiting that last entry keeps it in place
  // but restarts its clock, which is why the tick of 0.25 s comes first: without it the final 0.0
  // would prove nothing.
  os.replaceApp(AppId::mainMenu);
  rig.tick(0.25);
  ASSERT_EQ(os.appTime(), 0.25);
  os.exitApp();
  EXPECT_EQ(os.depth(), 1);
  EXPECT_EQ(os.topApp(), AppId::mainMenu);
  EXPECT_EQ(os.appTime(), 0.0);

  // 32 ids at most; unknown ids are never stacked.
  for (int i = 0; i < 40; ++i) os.launchApp(i % 2 ? AppId::mainMenu : AppId::presets);
  // The launches alternate between two ids because repeating the top one would not stack. From
  // depth 1 the 40 calls would reach 41, so the limit has to take effect.
  EXPECT_EQ(os.depth(), kMaxAppDepth);
  os.exitApp();
  // The exit before this freed one place, so the unknown ids are refused for what they are and not
  // because the stack is full.
  os.launchApp(7);
  os.replaceApp(-1);
  EXPECT_EQ(os.depth(), kMaxAppDepth - 1);
  EXPECT_NE(os.topApp(), 7);
}

TEST_F(ConsoleOS, AnEventRunsAFrameWithItAndOneWithoutBothIdleZero) {
  rig.boot();
  ASSERT_EQ(rig.os.topApp(), AppId::mainMenu);
  for (int i = 0; i < 200; ++i) rig.tick();  // idle for 3 s: the selection arrow blinks
  EXPECT_TRUE(rig.console.cell(7, 8).style & halverd::TextStyleBits::blink);

  // Had both frames carried the key, the selection would stand at 2. The items are two rows apart
  // from row 8, so item 1 is read on row 10.
  rig.key(Key::down);  // only the first frame carries the key: one step down
  EXPECT_EQ(rig.os.mainMenu().selected(), 1);
  EXPECT_EQ(rig.os.idleTime(), 0.0);
  EXPECT_EQ(textAt(rig.console, 7, 10, 15), "→ Reset UI Size");
  EXPECT_FALSE(rig.console.cell(7, 10).style & halverd::TextStyleBits::blink);  // the second frame saw idle 0

  // The second frame draws the application the first one started.
  rig.key(Key::up);
  // Enter is followed by no tick, so the title below can only have been drawn by the second frame
  // of the key event itself.
  rig.key(Key::enter);
  EXPECT_EQ(rig.os.topApp(), AppId::presets);
  EXPECT_EQ(textAt(rig.console, 2, 2, 7), "PRESETS");
}

TEST_F(ConsoleOS, AClickInTheBootScreenGoesStraightToTheMainMenu) {
  rig.tick();
  // The menu's title is read without another tick: the click has to switch the application and
  // also draw it.
  EXPECT_TRUE(rig.os.onMouseClick(rig.console, 10, 10));
  EXPECT_EQ(rig.os.topApp(), AppId::mainMenu);
  EXPECT_EQ(textAt(rig.console, 2, 2, 9), "HALVERD 2");
}

TEST_F(ConsoleOS, AFlashLowersTheBackgroundAlphaForItsDuration) {
  rig.tick();
  EXPECT_EQ(rig.console.palette()[0].a, 245);
  rig.os.flash(0.5);
  // Steps of 0.125 s add up exactly in binary, so the fourth lands on 0.5 s without rounding. The
  // end is exclusive: the alpha is 200 at 0.125, 0.25 and 0.375 s and back at 245 at 0.5 s.
  for (int i = 1; i <= 4; ++i) {
    rig.tick(0.125);
    EXPECT_EQ(rig.console.palette()[0].a, i < 4 ? 200 : 245) << "after " << i * 0.125 << " s";
  }
}

TEST_F(ConsoleOS, BlinkingGlyphsShowInTheFirstHalfOfEachPeriod) {
  rig.console.blinkClock = 0.0;
  // The rig sets a period of 1000 ms, so these are the phases at 0.125 s, 0.25 s and so on. Glyphs
  // hide from 0.5 s. The eighth step lands exactly on the full period and still counts as hidden;
  // the ninth is 0.125 s into the next one.
  const bool expected[] = {true, true, true, false, false, false, false, false, true};
  for (bool shown : expected) {
    rig.tick(0.125);
    EXPECT_EQ(rig.console.blinkPhase, shown) << "clock " << rig.console.blinkClock;
  }
  // One step longer than the period counts as one whole period.
  const double clock = rig.console.blinkClock;
  rig.tick(5.0);
  EXPECT_EQ(rig.console.blinkClock, clock);
}

TEST_F(ConsoleOS, TheThemeIsReadEveryFrameAndKeptInRange) {
  struct Case {
    int32_t theme;
    int32_t used;
  };
  // Indices past either end go to the nearest theme: 99 uses 14 and -5 uses 0.
  for (Case c : {Case{14, 14}, Case{99, 14}, Case{-5, 0}, Case{7, 7}}) {
    rig.look.themeIndex = c.theme;
    rig.tick();
    // Entry 0 is left out of the comparison because its alpha comes from the background setting:
    // the themes give it alpha 0, while the live palette holds 245.
    for (int32_t i = 1; i < halverd::kPaletteSize; ++i)
      EXPECT_EQ(rig.console.palette()[i], themeColour(c.used, i)) << "theme " << c.theme << " entry " << i;
    EXPECT_EQ(rig.console.palette()[0].a, 245);
  }
  EXPECT_EQ(themeColour(14, 1), (halverd::RGBA8{79, 43, 38, 255}));
  for (int32_t i = 0; i < halverd::kPaletteSize; ++i) EXPECT_EQ(themeColour(0, i), halverd::kDefaultPalette[i]);
  for (int32_t t = 0; t < kThemeCount; ++t) EXPECT_EQ(themeColour(t, 0).a, 0) << "theme " << t;
}

TEST_F(ConsoleOS, TheMouseCellIsInvertedAndTheIdleFrameHasNoMouse) {
  rig.os.runIdleFrame(rig.console);
  // A colour byte keeps the background in its high four bits and the foreground in the low four. A
  // cursor drawn on this cell would have moved the foreground into the high half, so a zero there
  // shows that none was drawn.
  const uint8_t corner = rig.console.cell(0, 0).colours;
  EXPECT_EQ(corner >> 4, 0) << "the idle frame must not put the cursor on (0, 0)";
  // A time step of 0 keeps clocks from changing the picture, so the mouse is what differs.
  // Inversion swaps the two halves: 0x0F would become 0xF0.
  rig.os.animate(rig.console, 0.0, 0, 0);
  EXPECT_EQ(rig.console.cell(0, 0).colours, uint8_t((corner << 4) | (corner >> 4)));
}

TEST_F(ConsoleOS, FramesNeverLeaveStylesOnTheStack) {
  rig.boot();
  rig.key(Key::enter);
  ASSERT_EQ(rig.os.topApp(), AppId::presets);
  // Depth 1 is the base style alone. A frame that pushed one style too many would show here at
  // once, and 40 frames let a small leak build up before the colours below are read.
  for (int i = 0; i < 40; ++i) {
    rig.tick();
    ASSERT_EQ(rig.console.styleDepth(), 1) << "frame " << i;
  }
  EXPECT_EQ(testkit::foregroundAt(rig.console, 2, 2), 12);  // "PRESETS"
  EXPECT_EQ(testkit::foregroundAt(rig.console, 11, 2), 4);  // "(14 found)"
  EXPECT_EQ(textAt(rig.console, 2, 18, 4), "↑Up ");
  EXPECT_EQ(testkit::foregroundAt(rig.console, 2, 18), 12);
  EXPECT_EQ(testkit::foregroundAt(rig.console, 3, 18), 4);  // stale colours once the stack filled up
}

// The menu service on its own: three items at (7, 8), the last a back item.
class ConsoleMenu : public ConsoleOS {
 protected:
  // Resizing first gives each call an empty grid, which the check that a click draws nothing
  // relies on. The result is the chosen item or -1, and `selected` is updated in place.
  int32_t run(TolvarOSInput input) {
    rig.console.setSize(32, 20);
    return rig.os.menu(rig.console, input, selected, 7, 8, 3, items, helps);
  }
  // Sets exactly one of the two flags, so a case is either a click or a move and not both.
  static TolvarOSInput mouse(int32_t column, int32_t row, bool click) {
    TolvarOSInput input;
    (click ? input.clicked : input.moved) = true;
    input.mouseColumn = column;
    input.mouseRow = row;
    return input;
  }
  static TolvarOSInput key(int32_t k) {
    TolvarOSInput input;
    input.keyPressed = true;
    input.key = k;
    return input;
  }

  int32_t selected = 2;
  // The literal is split because B, a and c are hex digits: written in one piece, they would be
  // read as part of the last \x escape.
  const Text items[3] = {makeText("One"), makeText("Two"), makeText("\xE2\x86\x90" "Back")};
  const Text helps[3] = {makeText("help one"), makeText("help two"), makeText("help back")};
};

TEST_F(ConsoleMenu, MouseHitsFollowTheItemRows) {
  struct Case {
    int32_t column, row;
    int32_t selected;
  };
  // An item takes its own row and the one below it: row 9 gives (9 - 8) / 2 = 0 and row 13 gives
  // (13 - 8) / 2 = 2. Rows 7 and 14 lie just outside, as do columns 6 and 30, and a miss leaves
  // the selection at the 2 it started with.
  for (Case c : {Case{30, 8, 2}, Case{6, 8, 2}, Case{7, 9, 0}, Case{7, 10, 1}, Case{29, 13, 2}, Case{7, 14, 2},
                 Case{7, 7, 2}}) {
    selected = 2;
    EXPECT_EQ(run(mouse(c.column, c.row, false)), -1);
    EXPECT_EQ(selected, c.selected) << c.column << "," << c.row;
  }
  // A click chooses at once and draws nothing.
  EXPECT_EQ(run(mouse(7, 10, true)), 1);
  EXPECT_EQ(textAt(rig.console, 7, 10, 5), "     ");
}

TEST_F(ConsoleMenu, KeysMoveAroundAndChoose) {
  selected = 0;
  EXPECT_EQ(run(key(Key::up)), -1);
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(run(key(Key::down)), -1);
  EXPECT_EQ(selected, 0);

  struct Case {
    int32_t selected, key, result;
  };
  // Right chooses an ordinary item as enter does, while left chooses only the back item. Escape
  // chooses nothing here, so leaving the menu is up to the caller.
  for (Case c : {Case{1, Key::enter, 1}, Case{1, Key::right, 1}, Case{1, Key::left, -1}, Case{2, Key::left, 2},
                 Case{2, Key::right, -1}, Case{0, Key::escape, -1}}) {
    selected = c.selected;
    EXPECT_EQ(run(key(c.key)), c.result) << "item " << c.selected << " key " << c.key;
  }

  // The back item is shown without its mark; the help line is the selected item's.
  selected = 2;
  run(TolvarOSInput{});
  EXPECT_EQ(textAt(rig.console, 7, 12, 6), "← Back");
  EXPECT_EQ(textAt(rig.console, 7, 8, 5), "  One");
  // Column 9 is the first letter after the two-column mark: colour 11 when selected, 3 otherwise.
  EXPECT_EQ(testkit::foregroundAt(rig.console, 9, 12), 11);
  EXPECT_EQ(testkit::foregroundAt(rig.console, 9, 8), 3);
  EXPECT_EQ(textAt(rig.console, 2, 18, 9), "help back");
}

TEST_F(ConsoleMenu, AnEmptyMenuIgnoresKeysAndASelectionOutOfRangeIsClamped) {
  int32_t none = 0;
  // With no items there is nothing to wrap around to or to choose, so the result is -1 and the
  // selection stays at 0.
  EXPECT_EQ(rig.os.menu(rig.console, key(Key::down), none, 7, 8, 0, items, helps), -1);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(rig.os.menu(rig.console, key(Key::enter), none, 7, 8, 0, items, helps), -1);
  selected = 9;
  // The selection is brought into range before the key acts, so 9 chooses the last item and -4 the
  // first. The returned index therefore fits the item list.
  EXPECT_EQ(run(key(Key::enter)), 2);
  selected = -4;
  EXPECT_EQ(run(key(Key::enter)), 0);
}

TEST_F(ConsoleMenu, TheScrollbarDrawsItsPartsAndReportsClicks) {
  rig.console.setSize(32, 20);
  ScrollbarResult r = rig.os.scrollbar(rig.console, TolvarOSInput{}, 30, 3, 17, 0.5f);
  EXPECT_EQ(r.interaction, ScrollbarInteraction::none);
  EXPECT_TRUE(std::isnan(r.position));
  // `textAt` reads along a row, so the vertical bar is collected one cell at a time.
  std::string column;
  for (int32_t row = 3; row < 17; ++row) column += textAt(rig.console, 30, row, 1);
  EXPECT_EQ(column, "▲░░░░░░■░░░░░▼");  // the thumb at row floor(0.5 x 11 + 4.5) = 10
  EXPECT_EQ(testkit::foregroundAt(rig.console, 30, 4), 8);

  struct Case {
    int32_t row;
    bool click;
    int32_t interaction;
    float position;
    int32_t highlighted;  // the row drawn in colour 11, or -1
  };
  // The bar covers rows 3 to 16: arrows at both ends and a track of rows 4 to 15. A click on row 9
  // reports (9 - 4) / 11, yet the highlighted thumb stays on row 10, since it is drawn at the
  // position passed in. Pointing anywhere on the track, as at row 12, lights the thumb.
  for (Case c : {Case{3, true, 1, NAN, 3}, Case{16, true, 2, NAN, 16}, Case{9, true, 3, 5.0f / 11.0f, 10},
                 Case{2, true, 0, NAN, -1}, Case{3, false, 0, NAN, 3}, Case{12, false, 0, NAN, 10}}) {
    rig.console.setSize(32, 20);
    r = rig.os.scrollbar(rig.console, mouse(30, c.row, c.click), 30, 3, 17, 0.5f);
    EXPECT_EQ(r.interaction, c.interaction) << "row " << c.row;
    // NaN is not equal to itself, so the cases without a position need a test of their own.
    if (std::isnan(c.position)) {
      EXPECT_TRUE(std::isnan(r.position)) << "row " << c.row;
    } else {
      EXPECT_FLOAT_EQ(r.position, c.position);
    }
    for (int32_t row : {3, 10, 16})
      EXPECT_EQ(testkit::foregroundAt(rig.console, 30, row), row == c.highlighted ? 11 : 15) << c.row << "/" << row;
  }

  // A NaN position shows the thumb at the top of the track.
  rig.console.setSize(32, 20);
  rig.os.scrollbar(rig.console, TolvarOSInput{}, 30, 3, 17, NAN);
  EXPECT_EQ(textAt(rig.console, 30, 4, 1), "■");
}

}  // namespace
}  // namespace tolvar::os
