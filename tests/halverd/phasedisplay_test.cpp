/*
 * Feeds stereo samples to a PhaseDisplay and checks which pairs it keeps, where they land in its
 * density and what reaches the picture. Samples pass through three stages: pushSamples thins and
 * queues them, onAnimate reads the queue, and drawRaw paints; the fixture's push and frame wrap
 * these and must run in that order. The density outlives a frame, so tests that need an empty one
 * change the display's size first. Later cases cover silence, overflow, degenerate sizes and the
 * staging buffer.
 */
#include "halverd/phasedisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "halverd/displays_testkit.h"
#include "halverd/lcg.h"
#include "vexel/graphics/draw.h"
#include "vexel/gui/element_testkit.h"
#include "vexel/gui/pbr_testkit.h"

namespace halverd {
namespace {

using vexel::createObject;
using vexel::destroyObject;
using vexel::gui::IntRect;
using vexel::gui::RGBA8;

constexpr RGBA8 kPaper = {232, 226, 212, 255};

class PhaseTest : public ::testing::Test {
 protected:
  PhaseTest() : root(createObject<vexel::gui::testkit::TestRoot>(&log, 300, 300)) {
    display = createObject<PhaseDisplay>(root->context(), 128);
    // The rectangle holds edges, so the display is 128 wide and 129 high. The even width puts the
    // centre between two columns, the odd height puts it on a row.
    display->setPosition({10, 20, 138, 149});
    root->addChild(display);
    // Takes away the areas marked during set-up, so a test counts only its own redraws.
    pullRaw();
  }
  ~PhaseTest() override { destroyObject(root); }

  // Pulling empties the list: each call counts the areas marked since the call before.
  size_t pullRaw() {
    vexel::Vec<IntRect> rects;
    root->context()->rawDirty().pullAll(rects);
    return rects.size();
  }
  // The length comes from left alone, so right must hold at least as many samples.
  void push(const std::vector<float>& left, const std::vector<float>& right) {
    display->pushSamples(left.data(), right.data(), int32_t(left.size()), 48000.0f);
  }
  // One frame: read the oldest pairs, drop everything queued (a second is long enough),
  // then draw the whole display onto a fresh background.
  Picture frame(RGBA8 background = kPaper) {
    display->onAnimate(1.0, 0.0);
    Picture image(display->width(), display->height(), background);
    const IntRect all{0, 0, image.width, image.height};
    display->drawRaw(image.view(), 1, &all);
    return image;
  }
  // Columns (or rows) of the density that hold anything.
  std::vector<int32_t> occupied(bool columns) const {
    // The density is stored row by row, cell (x, y) at y * w + x. Depending on the flag, i is the
    // column and j the row, or the reverse.
    std::vector<int32_t> found;
    const int32_t w = display->width(), h = display->height();
    for (int32_t i = 0; i < (columns ? w : h); ++i) {
      bool any = false;
      for (int32_t j = 0; j < (columns ? h : w); ++j)
        any |= display->accumulation()[columns ? j * w + i : i * w + j] != 0;
      if (any) found.push_back(i);
    }
    return found;
  }
  // The mean column, weighted by density. An empty density gives 0 / 0, which is not a number and
  // fails a nearness check, so a missing trace can't pass.
  double densityCentroidX() const {
    double sum = 0, weighted = 0;
    const int32_t w = display->width();
    for (size_t i = 0; i < display->accumulationCount(); ++i) {
      sum += display->accumulation()[i];
      weighted += double(display->accumulation()[i]) * double(int32_t(i) % w);
    }
    return weighted / sum;
  }

  // Declared before root, which is built with its address, and still alive when the destructor's
  // body destroys root.
  vexel::gui::testkit::EventLog log;
  vexel::gui::testkit::TestRoot* root;
  PhaseDisplay* display;
};

// Reproducible noise in [-amplitude, amplitude).
std::vector<float> noise(uint32_t& state, size_t n, float amplitude) {
  // The state is advanced in the caller's variable, so a second call continues the sequence
  // instead of repeating it.
  std::vector<float> v(n);
  for (float& s : v) s = amplitude * lcgSigned(state = lcgStep(state));
  return v;
}

TEST_F(PhaseTest, MonoPlotsOnTheVerticalLineAndInvertedOnTheHorizontal) {
  uint32_t rng = 7;
  const std::vector<float> left = noise(rng, 512, 0.5f);
  std::vector<float> inverted(left);
  for (float& s : inverted) s = -s;
  struct Case {
    const std::vector<float>* right;
    bool columns;
    std::vector<int32_t> line;
  };
  // Side 0: x = (128 - 1) / 2 = 63.5, shared by the cells 63 and 64. Mid 0: y = (129 - 1) / 2 = 64.
  const Case cases[] = {{&left, true, {63, 64}}, {&inverted, false, {64}}};
  for (const Case& c : cases) {
    // The height goes to 130 and back to 129. Without a cleared density, the first case's vertical
    // line could still occupy many rows when the second expects only row 64.
    display->setPosition({10, 20, 138, 150});
    display->setPosition({10, 20, 138, 149});  // a clear density
    push(left, *c.right);
    frame();
    EXPECT_EQ(occupied(c.columns), c.line);
    // Across the line only the centre cells are filled; along it the trace must spread, which a
    // single dot would not.
    EXPECT_GT(occupied(!c.columns).size(), 60u);
  }
}

TEST_F(PhaseTest, TheLoudestPointLiesAt045OfTheWidthWhateverItsLevel) {
  for (float amplitude : {1.0f, 0.05f}) {
    display->setPosition({10, 20, 138, 149});
    // Only the height changes, so the centre column stays at 63.5.
    display->setPosition({10, 20, 138, 148});  // each level starts from a clear density
    // Side only; two pairs make one segment whose points all coincide.
    const std::vector<float> left(8, amplitude), right(8, -amplitude);
    push(left, right);
    frame();
    // The plot is scaled to its peak: both levels land 0.45 * 128 = 57.6 columns right of the
    // centre, near column 121.1.
    EXPECT_NEAR(densityCentroidX() - 63.5, 0.45 * 128, 0.01) << amplitude;
  }
}

TEST_F(PhaseTest, ChunksOf7And128And3KeepEveryFourthPairOfTheStream) {
  std::vector<float> left, right;
  for (int i = 0; i < 138; ++i) {
    // Each left sample is its own 1-based position in the stream, so a value read back names the
    // pair that was kept.
    left.push_back(float(i + 1));
    right.push_back(0.0f);
  }
  int32_t offset = 0;
  // The count of four must carry over between calls. After 7 pairs, three are waiting, so the next
  // chunk's first pair is the 8th and is kept; after 135, the last chunk's first is the 136th, the
  // 34th kept.
  for (int32_t n : {7, 128, 3}) {
    display->pushSamples(left.data() + offset, right.data() + offset, n, 48000.0f);
    offset += n;
  }
  display->onAnimate(0.0, 0.0);
  ASSERT_EQ(display->pairsRead(), 34);
  for (int32_t k = 0; k < 34; ++k) {
    const float expected = float(4 * (k + 1));  // the 4th, 8th, ... pair of the stream
    EXPECT_EQ(display->readBuffer()[k].a, expected) << k;  // side
    EXPECT_EQ(display->readBuffer()[k].b, expected) << k;  // mid
  }
}

TEST_F(PhaseTest, SilenceDrawsNothingAndStopsRedrawingAfterTwentyFrames) {
  const std::vector<float> zeros(128, 0.0f);
  for (int f = 0; f < 25; ++f) {
    push(zeros, zeros);
    const Picture image = frame();
    // Frames 0 to 19 still mark an area; from frame 20 on, silence marks none.
    EXPECT_EQ(pullRaw(), f < 20 ? 1u : 0u) << f;
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x) ASSERT_EQ(image.at(x, y), kPaper);
  }
  // Sound brings the redraws back; nothing arriving at all counts as silence too.
  push(std::vector<float>(128, 0.3f), zeros);
  frame();
  EXPECT_EQ(pullRaw(), 1u);
  // The frame with sound leaves the counter at 1, not 0.
  EXPECT_EQ(display->quietFrames(), 1);
  for (int f = 0; f < 30; ++f) display->onAnimate(0.015, 0.0);
  // The counter stops at 20, although 30 more silent frames went by.
  EXPECT_EQ(display->quietFrames(), 20);
}

TEST_F(PhaseTest, GoldenOfStereoNoise) {
  uint32_t rng(2026);
  // Correlated noise: a wide, leaning cloud.
  Picture image(0, 0, kPaper);
  for (int f = 0; f < 4; ++f) {
    const std::vector<float> a = noise(rng, 1024, 0.4f), b = noise(rng, 1024, 0.4f);
    std::vector<float> left(1024), right(1024);
    for (size_t i = 0; i < 1024; ++i) {
      left[i] = a[i];
      // Side is left - right = 0.4a - 0.3b and mid is left + right = 1.6a + 0.3b, so the cloud is
      // stretched along mid.
      right[i] = 0.6f * a[i] + 0.3f * b[i];
    }
    push(left, right);
    image = frame();
  }
  // Only the fourth picture is compared, with whatever density the earlier frames left in it.
  vexel::gui::testing::expectMatchesGolden(image.view(), "phase_noise.png");
}

TEST_F(PhaseTest, ALoudTraceOnADarkBackgroundStopsAtZero) {
  uint32_t rng(3);
  const std::vector<float> a = noise(rng, 1024, 0.5f);
  push(a, std::vector<float>(1024, 0.0f));
  const Picture image = frame({20, 20, 20, 255});
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      const RGBA8 p = image.at(x, y);
      // The trace darkens the background; a channel that wrapped below zero would come out near
      // 255.
      ASSERT_LE(p.r, 20);
      ASSERT_LE(p.b, 20);
      ASSERT_EQ(p.a, 255);
    }
}

TEST_F(PhaseTest, APeakThatIsNotFiniteLeavesTheFrameAlone) {
  push(std::vector<float>(64, 0.5f), std::vector<float>(64, 0.1f));
  frame();
  const std::vector<int32_t> before(display->accumulation(), display->accumulation() + display->accumulationCount());
  // Each sample fits a float, but left - right is 6e38, which overflows to infinity.
  push(std::vector<float>(64, 3e38f), std::vector<float>(64, -3e38f));
  const Picture image = frame();
  EXPECT_EQ(std::vector<int32_t>(display->accumulation(), display->accumulation() + display->accumulationCount()),
            before);
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) ASSERT_EQ(image.at(x, y), kPaper);
}

// A density of fewer than 2 x 2 cells has no cell pair to deposit into.
TEST_F(PhaseTest, TinySizesPlotNothing) {
  // One column, one row, and no cells at all; for the last the pixel loop has nothing to check, so
  // it only shows that the calls return.
  for (const IntRect& r : {IntRect{10, 20, 11, 149}, IntRect{10, 20, 138, 21}, IntRect{10, 20, 10, 20}}) {
    display->setPosition(r);
    push(std::vector<float>(64, 0.5f), std::vector<float>(64, 0.1f));
    const Picture image = frame();
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x) ASSERT_EQ(image.at(x, y), kPaper);
  }
}

TEST_F(PhaseTest, ADensityBufferOfTheWrongSizeIsNeverPlotted) {
  // Leaves 16 cells where the size calls for 128 * 129 = 16512, so plotting by cell index would
  // run past the end.
  DisplayTestAccess::shrinkAccumulation(*display, 16);
  push(std::vector<float>(64, 0.5f), std::vector<float>(64, 0.1f));
  const Picture image = frame();
  EXPECT_EQ(image.at(100, 64), kPaper);
}

// The staging is sized once, for the largest chunk or by default; longer chunks arrive
// whole, in pieces.
TEST(PhaseStaging, SizedOnceAndLongerChunksArriveInPieces) {
  struct Case {
    int32_t largestChunk;
    uint32_t capacity;
    int32_t pushed;
  };
  // 300 pairs through a staging of 128 go as 128, 128 and 44. A largest chunk of zero or below
  // selects the default capacity.
  const Case cases[] = {{128, 128, 64}, {128, 128, 128}, {128, 128, 300}, {0, PhaseDisplay::kDefaultStaging, 3},
                        {-5, PhaseDisplay::kDefaultStaging, 1500}};
  const std::vector<float> samples(1500, 0.25f);
  for (const Case& c : cases) {
    vexel::gui::testkit::EventLog log;
    vexel::gui::testkit::TestRoot root(&log);
    PhaseDisplay display(root.context(), c.largestChunk);
    display.pushSamples(samples.data(), samples.data(), c.pushed, 44100.0f);
    EXPECT_EQ(display.stagingCapacity(), c.capacity) << c.largestChunk << " " << c.pushed;
    // Each case has a new display, so its count of four starts at zero: 300 pairs queue 75, and 3
    // pairs queue none.
    EXPECT_EQ(DisplayTestAccess::feedCount(display), uint32_t(c.pushed) / PhaseDisplay::kFeedSubsampling)
        << c.largestChunk << " " << c.pushed;
  }
}

}  // namespace
}  // namespace halverd
