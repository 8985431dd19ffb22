/*
 * Checks how raw Windows message values become listener events, without opening a window. The
 * first tests call the free conversion functions with values at the edges of their ranges. The
 * rest drive a MessageTranslator through a fixture whose listener and fake platform write into one
 * log, so the expected lists fix the order between platform calls and listener events as well as
 * their content. Taking the log empties it, so an expectation covers only what happened since the
 * previous take.
 */
#include "vexel/window/messagetranslation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vexel/window/recording_listener.h"

namespace vexel::window {
namespace {

using ::testing::ElementsAre;
using testing::RecordingListener;
using testing::stateText;

TEST(KeyTable, MapsVirtualKeysToEditorKeys) {
  struct Case {
    uint32_t virtualKey;
    bool shift;
    int32_t key;
  };
  // The cases sit on the edges of each run: 48 to 57 and 96 to 105 both give 5 to 14, while
  // letters start at 15, or at 41 with shift. Neighbours such as 47, 58, 64, 91 and 106 must fall
  // through to 71. Shift must not move digits: 105 with shift is still 14.
  const Case cases[] = {
      {32, false, 0},  {38, false, 1},  {40, false, 2},  {37, false, 3},  {39, false, 4},
      {48, false, 5},  {57, false, 14}, {96, false, 5},  {103, false, 12}, {105, true, 14},
      {65, false, 15}, {90, false, 40}, {65, true, 41},  {90, true, 66},  {8, false, 67},
      {13, false, 68}, {27, false, 69}, {46, false, 70}, {47, false, 71}, {58, false, 71},
      {64, false, 71}, {91, false, 71}, {95, false, 71}, {106, false, 71}, {16, true, 71},
      {0, false, 71},  {0xFFFFFFFF, false, 71},
  };
  for (const Case& c : cases)
    EXPECT_EQ(keyFromVirtualKey(c.virtualKey, c.shift), c.key) << "virtual key " << c.virtualKey << " shift " << c.shift;
}

TEST(MouseStateMasks, EachFlagSetsItsOwnField) {
  struct Case {
    uint32_t flags;
    bool alt;
    const char* state;
  };
  // Flags are tried one at a time, so a swapped pair shows as a letter in the wrong column. Alt
  // has no bit here and comes from the second argument.
  const Case cases[] = {
      {0x01, false, "L-------"}, {0x02, false, "-R------"}, {0x10, false, "--M-----"},
      {0x20, false, "---1----"}, {0x40, false, "----2---"}, {0x08, false, "-----C--"},
      {0x04, false, "------S-"}, {0x00, true, "-------A"},  {0x7F, true, "LRM12CSA"},
      // Bits above the low word's known flags mean nothing.
      {0xFF80, false, "--------"},
  };
  for (const Case& c : cases) EXPECT_EQ(stateText(mouseStateFromKeyFlags(c.flags, c.alt)), c.state) << c.flags;
}

TEST(ButtonsAndWheel, ExtraButtonsAndNotchesFollowTheMessageWords) {
  EXPECT_EQ(extraButton(1), 3);
  EXPECT_EQ(extraButton(2), 4);
  EXPECT_EQ(extraButton(0), 4);
  struct Case {
    int16_t delta;
    int32_t notches;
  };
  // Division by 120 truncates toward zero: 239 gives 1 and -119 gives 0, not -1. The int16_t
  // limits give -273 and 273.
  for (Case c : {Case{120, 1}, Case{-240, -2}, Case{60, 0}, Case{-119, 0}, Case{239, 1}, Case{-32768, -273},
                 Case{32767, 273}})
    EXPECT_EQ(wheelNotches(c.delta), c.notches) << c.delta;
}

TEST(TickTimes, DifferencesWrapWithTheClock) {
  // The arguments are the current time, the previous tick and the start: 1015 - 1000 is 15 ms,
  // 1015 - 500 is 515 ms.
  TickTimes t = tickTimes(1015, 1000, 500);
  EXPECT_DOUBLE_EQ(t.dt, 0.015);
  EXPECT_DOUBLE_EQ(t.time, 0.515);
  // The millisecond clock wraps after about 49.7 days.
  t = tickTimes(10, 0xFFFFFFF6u, 0xFFFFFF00u);
  // Unsigned subtraction carries across the wrap: 0xFFFFFFF6 lies 10 ms before zero, so the step
  // is 20 ms. The start lies 256 ms before zero, which makes 266 ms.
  EXPECT_DOUBLE_EQ(t.dt, 0.020);
  EXPECT_DOUBLE_EQ(t.time, 0.266);
}

// Counted at 10 MHz, a usual performance-counter rate.
constexpr int64_t kTicksPerMs = 10000;
// Past 2^32 ms (about 49.7 days of uptime) the clock wraps instead of being undefined;
// a constant expression refuses an out-of-range conversion outright.
static_assert(millisecondsFromCounter((int64_t(1) << 32) * kTicksPerMs + 5 * kTicksPerMs, 1000 * kTicksPerMs) == 5);

TEST(CounterClock, RoundsToTheNearestMillisecondAndWrapsAfter32Bits) {
  struct Case {
    int64_t counter;
    uint32_t ms;
  };
  // Half a millisecond rounds up: 4999 ticks give 0, 5000 give 1. Whole multiples of 2^32 ms drop
  // out, so three wraps plus 77 ms read as 77.
  const Case cases[] = {
      {0, 0},
      {kTicksPerMs / 2 - 1, 0},
      {kTicksPerMs / 2, 1},
      {1234 * kTicksPerMs, 1234},
      {int64_t(0xFFFFFFFFu) * kTicksPerMs, 0xFFFFFFFFu},
      {(int64_t(1) << 32) * kTicksPerMs, 0},
      {(int64_t(1) << 32) * kTicksPerMs + 5 * kTicksPerMs, 5},
      {(int64_t(3) << 32) * kTicksPerMs + 77 * kTicksPerMs, 77},
  };
  for (const Case& c : cases) EXPECT_EQ(millisecondsFromCounter(c.counter, 1000 * kTicksPerMs), c.ms) << c.counter;
}

// Capture as Windows keeps it: releasing reports the loss at once.
struct FakePlatform : PointerPlatform {
  MessageTranslator* translator = nullptr;
  std::vector<std::string>* log = nullptr;
  bool captured = false;
  void takeFocus() override { log->push_back("focus"); }
  bool hasCapture() override { return captured; }
  void setCapture() override {
    log->push_back("set capture");
    captured = true;
  }
  // Re-enters the translator before returning. The flag is cleared first, so hasCapture() already
  // answers false during that call.
  void releaseCapture() override {
    log->push_back("release capture");
    captured = false;
    translator->captureChanged();
  }
  void requestLeaveNotice() override { log->push_back("track leave"); }
};

struct TranslatorFixture : ::testing::Test {
  // The listener and platform must stay declared before the translator, which is built from
  // references to them. The platform's pointer back can only be set afterwards, in the constructor
  // body.
  RecordingListener listener;
  FakePlatform platform;
  MessageTranslator translator{listener, platform};
  TranslatorFixture() {
    platform.translator = &translator;
    platform.log = &listener.events;
  }
};

// The first delta counts from 0,0. Leaving re-arms the leave request but keeps the last position,
// so the move to -5 reports -5 - 13 = -18.
TEST_F(TranslatorFixture, MovesCarryDeltasAndAskForOneLeaveNotice) {
  translator.mouseMove(10, 20, {});
  translator.mouseMove(13, 18, mouseStateFromKeyFlags(MouseKeyFlags::left, false));
  translator.mouseLeft();
  translator.mouseMove(-5, 18, {});
  EXPECT_THAT(listener.take(), ElementsAre("move 10,20 d10,20 --------", "track leave", "move 13,18 d3,-2 L-------",
                                           "exited", "move -5,18 d-18,0 --------", "track leave"));
}

TEST_F(TranslatorFixture, ButtonsActWhereTheMessageSaysAndReleaseEndsTheCaptureFirst) {
  translator.mouseMove(7, 9, {});
  listener.take();
  // A click with no move before it still lands at its own position.
  EXPECT_TRUE(translator.buttonDown(30, 40, gui::MouseButton::left, false, mouseStateFromKeyFlags(1, false)));
  // A second button while captured does not capture again.
  translator.buttonDown(31, 40, gui::MouseButton::right, false, mouseStateFromKeyFlags(3, false));
  // The first release gives up the capture although the left button is still down, so the second
  // one has none to release.
  translator.buttonUp(32, 41, gui::MouseButton::right, mouseStateFromKeyFlags(1, false));
  translator.buttonUp(-3, 41, gui::MouseButton::left, {});
  // The buttons moved the pointer: the next move's delta starts from the last release.
  translator.mouseMove(0, 45, {});
  // No "track leave" follows the last move, because the move before the first take already asked
  // for it. Its delta is 0 - (-3) = 3 and 45 - 41 = 4.
  EXPECT_THAT(listener.take(),
              ElementsAre("focus", "set capture", "click 30,40 b0 L-------", "focus", "click 31,40 b1 LR------",
                          "release capture", "capture cancelled", "release 32,41 b1 L-------",
                          "release -3,41 b0 --------", "move 0,45 d3,4 --------"));
}

TEST_F(TranslatorFixture, DoubleClickIsOneClickEvent) {
  translator.buttonDown(2, 3, gui::MouseButton::left, true, {});
  EXPECT_THAT(listener.take(), ElementsAre("focus", "set capture", "click 2,3 b0 double --------"));
}

TEST_F(TranslatorFixture, WheelGivesVerticalNotchesAndTheHandledAnswer) {
  listener.handled = false;
  EXPECT_FALSE(translator.wheel(4, 5, -240, mouseStateFromKeyFlags(MouseKeyFlags::control, false)));
  // Half a notch still reaches the listener, as a wheel event with zero notches.
  EXPECT_FALSE(translator.wheel(4, 5, 60, {}));
  EXPECT_THAT(listener.take(), ElementsAre("wheel 4,5 0,-2 -----C--", "wheel 4,5 0,0 --------"));
}

TEST_F(TranslatorFixture, KeysGoThroughTheTable) {
  listener.handled = false;
  EXPECT_FALSE(translator.key(true, 'A', true));
  EXPECT_FALSE(translator.key(false, 'A', false));
  EXPECT_THAT(listener.take(), ElementsAre("keydown 41", "keyup 15"));
}

TEST_F(TranslatorFixture, OnlyAChangedClientSizeReachesTheListener) {
  // The translator starts at 0x0, so this reports no change.
  translator.clientSize(0, 0);
  translator.clientSize(40, 30);
  translator.clientSize(40, 30);
  translator.clientSize(41, 30);
  EXPECT_THAT(listener.take(), ElementsAre("resized 40x30", "resized 41x30"));
  EXPECT_EQ(translator.buffer().width, 41);
  // Equal pointers show that the translator draws from the listener's own pixels, not from a copy.
  EXPECT_EQ(translator.buffer().pixels, listener.buffer.pixels);
}

TEST_F(TranslatorFixture, TickAnimatesGathersAndReturnsOnlyANonEmptyDirtyRectangle) {
  translator.startClock(1000);
  listener.dirty = {5, 5, 9, 5};
  // With y0 and y1 both 5 the rectangle has no height, so tick returns the default one.
  EXPECT_EQ(translator.tick(1015), graphics::IntRect{});
  listener.dirty = {5, 5, 9, 6};
  EXPECT_EQ(translator.tick(1045), (graphics::IntRect{5, 5, 9, 6}));
  // Gathered by the ticks already: the first paint does not gather again.
  translator.beforePaint();
  EXPECT_THAT(listener.take(), ElementsAre("animate 0.015 0.015", "recompute", "dirty?", "animate 0.030 0.045",
                                           "recompute", "dirty?"));
}

TEST_F(TranslatorFixture, APaintBeforeAnyTickGathersOnce) {
  translator.beforePaint();
  translator.beforePaint();
  EXPECT_THAT(listener.take(), ElementsAre("recompute"));
}

}  // namespace
}  // namespace vexel::window
