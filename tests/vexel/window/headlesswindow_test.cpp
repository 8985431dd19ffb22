/*
 * Drives a window that has no display and checks what its listener hears and what ends up on its
 * screen image. Opening or resizing reports the new size and invalidates the whole client area. A
 * tick passes the clock's time to the listener and gathers its dirty areas, and a paint lets it
 * draw, then copies the invalid region to the screen. The listener logs each call as text, and
 * take() empties that log, so many tests call it first to drop the opening entries. The listener
 * is declared before the window that refers to it and so outlives it.
 */
#include "vexel/window/headlesswindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tinct/image.h"
#include "vexel/window/recording_listener.h"

namespace vexel::window {
namespace {

using graphics::IntRect;
using graphics::RGBA8;
using ::testing::ElementsAre;
using testing::RecordingListener;

// Copies the region into a vector in its own order, which ElementsAre then checks along with the
// rectangles.
std::vector<IntRect> invalid(const HeadlessWindow& w) { return {w.invalidRegion().begin(), w.invalidRegion().end()}; }

// Screen pixels inside r (or outside it) whose bytes are c.
int32_t countColour(const HeadlessWindow& w, RGBA8 c, const IntRect& r, bool inside) {
  int32_t count = 0;
  for (int32_t y = 0; y < w.screen().height; ++y)
    for (int32_t x = 0; x < w.screen().width; ++x)
      if (r.contains(x, y) == inside && w.screen().at(x, y) == c) ++count;
  return count;
}

TEST(HeadlessWindow, OpensLikeAShownWindowAndPaintsTheWholeScreenFirst) {
  RecordingListener listener;
  HeadlessWindow window(listener, 30, 20);
  EXPECT_THAT(listener.take(), ElementsAre("resized 30x20"));
  EXPECT_THAT(invalid(window), ElementsAre(IntRect{0, 0, 30, 20}));
  EXPECT_TRUE(window.paint());
  // No tick has run yet, so the log shows the paint itself recomputing before it draws.
  EXPECT_THAT(listener.take(), ElementsAre("recompute", "draw 0"));
  EXPECT_EQ(countColour(window, listener.drawColour, {0, 0, 30, 20}, true), 30 * 20);
  // Nothing invalid: no paint message, no drawing.
  EXPECT_FALSE(window.paint());
  EXPECT_TRUE(listener.take().empty());
}

TEST(HeadlessWindow, PaintCopiesOnlyTheInvalidRegionToTheScreen) {
  RecordingListener listener;
  HeadlessWindow window(listener, 30, 20);
  window.paint();
  // Kept before the colour changes, to recognise later the pixels that the second paint left
  // alone.
  const RGBA8 first = listener.drawColour;
  listener.drawColour = {200, 100, 50, 255};
  // Reported at the tick. Clipped to 30 x 20 it becomes {25, 15, 30, 20}, which is 5 x 5 = 25
  // pixels.
  listener.dirty = {25, 15, 40, 40};  // clipped to the client area
  window.advanceClock(15);
  window.tick();
  // Added directly, without the listener. It joins the region after the tick's rectangle and is
  // not merged with it.
  window.invalidate({2, 3, 4, 5});
  EXPECT_THAT(invalid(window), ElementsAre(IntRect{25, 15, 30, 20}, IntRect{2, 3, 4, 5}));
  window.paint();
  const IntRect a{25, 15, 30, 20}, b{2, 3, 4, 5};
  EXPECT_EQ(countColour(window, listener.drawColour, a, true), 25);
  EXPECT_EQ(countColour(window, listener.drawColour, b, true), 4);
  // The two areas hold 25 + 4 = 29 pixels, so the other 571 still show the first paint's colour.
  EXPECT_EQ(countColour(window, first, {0, 0, 30, 20}, true), 30 * 20 - 29);
  EXPECT_TRUE(window.invalidRegion().empty());
}

TEST(HeadlessWindow, VirtualClockDrivesTheTick) {
  RecordingListener listener;
  HeadlessWindow window(listener, 4, 4);
  listener.take();
  window.advanceClock(15);
  window.tick();
  window.advanceClock(20);
  window.tick();
  EXPECT_EQ(window.getTimeMs(), 35u);
  // Times are in seconds: first the step since the last tick, then the total. 15 ms and then 20 ms
  // give 0.020 and 0.035 at the second tick.
  EXPECT_THAT(listener.take(), ElementsAre("animate 0.015 0.015", "recompute", "dirty?", "animate 0.020 0.035",
                                           "recompute", "dirty?"));
}

TEST(HeadlessWindow, MessageLoopTurnTicksAndPaintsWhatIsInvalid) {
  RecordingListener listener;
  HeadlessWindow window(listener, 4, 4);
  listener.take();
  // One turn moves the clock by 15 ms itself, ticks, and paints only if something is invalid. That
  // is why the second turn below logs no draw.
  window.waitEventAndDispatch();
  // The opening invalidation is painted; the tick found nothing more.
  EXPECT_THAT(listener.take(), ElementsAre("animate 0.015 0.015", "recompute", "dirty?", "draw 0"));
  window.waitEventAndDispatch();
  EXPECT_THAT(listener.take(), ElementsAre("animate 0.015 0.030", "recompute", "dirty?"));
}

TEST(HeadlessWindow, RequestResizeIsSynchronousAndRepaintsEverything) {
  RecordingListener listener;
  HeadlessWindow window(listener, 10, 10);
  window.paint();
  listener.take();
  EXPECT_TRUE(window.requestResize(12, 7, true));
  EXPECT_THAT(listener.take(), ElementsAre("resized 12x7"));
  EXPECT_EQ(window.width(), 12);
  EXPECT_EQ(window.screen().width, 12);
  // The listener must have been given the new buffer; with the old pointer it would draw somewhere
  // the window no longer reads.
  EXPECT_EQ(window.buffer().pixels, listener.buffer.pixels);
  EXPECT_THAT(invalid(window), ElementsAre(IntRect{0, 0, 12, 7}));
  // Asking for the current size succeeds without a notice, while a negative width is refused and
  // leaves the size as it was. The empty log below covers both calls.
  EXPECT_TRUE(window.requestResize(12, 7, false));
  EXPECT_FALSE(window.requestResize(-1, 7, false));
  EXPECT_TRUE(listener.take().empty());
  EXPECT_EQ(window.height(), 7);
}

TEST(HeadlessWindow, InjectedPointerEventsFollowTheWindowRules) {
  RecordingListener listener;
  HeadlessWindow window(listener, 50, 50);
  // No leave notice was asked for yet.
  window.mouseLeave();
  // The first move is measured from 0,0, hence d10,12. It also arms the leave notice, which the
  // earlier mouseLeave lacked.
  window.mouseMove(10, 12, MouseKeyFlags::shift);
  window.mouseDown(gui::MouseButton::left, MouseKeyFlags::left);
  EXPECT_TRUE(window.hasMouseCapture());
  window.mouseMove(15, 10, MouseKeyFlags::left, true);
  // Capture is given up before the release is reported, so "capture cancelled" precedes "release"
  // in the log.
  window.mouseUp(gui::MouseButton::left);
  EXPECT_FALSE(window.hasMouseCapture());
  // A double click takes the capture as well. No button-up follows, so the first cancelCapture
  // ends it and the second finds nothing to report.
  window.doubleClick(extraButton(1));
  window.cancelCapture();
  window.cancelCapture();
  // 240 is two notches of 120, logged as 0,2.
  window.mouseWheel(3, 4, 240);
  window.mouseLeave();
  // The first leave used up the notice, so this one is silent until another move.
  window.mouseLeave();
  EXPECT_THAT(listener.take(),
              ElementsAre("resized 50x50", "move 10,12 d10,12 ------S-", "click 10,12 b0 L-------",
                          "move 15,10 d5,-2 L------A", "capture cancelled", "release 15,10 b0 --------",
                          "click 15,10 b3 double --------", "capture cancelled", "wheel 3,4 0,2 --------", "exited"));
}

TEST(HeadlessWindow, KeysCarryShiftAndReportHandled) {
  RecordingListener listener;
  HeadlessWindow window(listener, 5, 5);
  listener.take();
  EXPECT_TRUE(window.keyDown('Q', true));
  // The return value is the listener's answer, so clearing it makes keyUp report false although
  // the event is still delivered.
  listener.handled = false;
  EXPECT_FALSE(window.keyUp(VirtualKey::escape));
  EXPECT_THAT(listener.take(), ElementsAre("keydown 57", "keyup 69"));
}

TEST(HeadlessWindow, ScreenPngHoldsTheColoursInEveryPixelFormat) {
  for (int32_t format : {PixelFormat::bgra, PixelFormat::argb, PixelFormat::rgba}) {
    RecordingListener listener;
    HeadlessWindow window(listener, 3, 2, format);
    // The listener writes raw pixels, so the colour is put into the window's channel order first.
    // The PNG must give back the same RGBA for every format.
    listener.drawColour = toPixelFormat({10, 20, 30, 255}, format);
    window.paint();
    // Changes only the last pixel, index 1 * 3 + 2 = 5, so flipped rows or columns would show up
    // in the decoded image.
    window.screen().at(2, 1) = toPixelFormat({250, 0, 5, 255}, format);

    const std::string path = ::testing::TempDir() + "headless_screen_" + std::to_string(format) + ".png";
    ASSERT_TRUE(window.writeScreenPng(path.c_str()));
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> bytes(4096);
    // Shrinks the buffer to the bytes actually read, so the decoder is given the true file length.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    tinct::TinctImage decoded;
    ASSERT_TRUE(decoded.loadFromMemory(bytes.size(), bytes.data(),
                                       tinct::LoadFlags::rgb | tinct::LoadFlags::alpha | tinct::LoadFlags::eightBit |
                                           tinct::LoadFlags::straightAlpha | tinct::LayoutConstraints::topDown |
                                           tinct::LayoutConstraints::gapless));
    // Clears the decoded pixels when the round ends, including when one of the assertions below
    // returns early.
    struct FreePixels {
      tinct::TinctImage& image;
      ~FreePixels() { image.clear(); }
    } freePixels{decoded};
    ASSERT_EQ(decoded.width, 3);
    ASSERT_EQ(decoded.height, 2);
    // Top-down rows without gaps, as requested from the decoder, make pixel (x, y) index y * 3 +
    // x.
    const auto* px = reinterpret_cast<const RGBA8*>(decoded.data);
    EXPECT_EQ(px[0], (RGBA8{10, 20, 30, 255})) << format;
    EXPECT_EQ(px[5], (RGBA8{250, 0, 5, 255})) << format;
  }
}

TEST(HeadlessWindow, UnwritablePngPathReportsFailure) {
  RecordingListener listener;
  HeadlessWindow window(listener, 2, 2);
  EXPECT_FALSE(window.writeScreenPng("/nonexistent-directory/screen.png"));
}

TEST(HeadlessWindowDeath, UnknownPixelFormatIsFatal) {
  RecordingListener listener;
  // The constructor runs in a child process, so its abort does not end the test program.
  EXPECT_DEATH(HeadlessWindow(listener, 2, 2, 3), "");
}

}  // namespace
}  // namespace vexel::window
