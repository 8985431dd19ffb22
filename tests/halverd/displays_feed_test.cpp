// The displays' feeds across threads: a busy FIFO loses data instead of waiting, drawing
// never waits for a parameter's lock, the engine's own processAudio feeds both displays
// while the editor animates, paints and reflows, and the client's destruction waits for
// a feed that is under way.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "halverd/displays_testkit.h"
#include "halverd/lcg.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/gui/element_testkit.h"
#include "vexel/window/headlesswindow.h"

namespace halverd {
namespace {

using vexel::createObject;
using vexel::destroyObject;
using vexel::client::createClient;
using vexel::client::TimeInfo;
using vexel::gui::IntRect;

// A parameter whose value lock a test can hold.
struct LockableParameter final : vexel::client::LinearFloatParameter {
  using LinearFloatParameter::LinearFloatParameter;
  vexel::LazyMutex& valueLock() { return lock_; }
};

struct Stereo {
  explicit Stereo(size_t frames, uint32_t seed) : left(frames), right(frames) {
    for (size_t i = 0; i < frames; ++i) {
      left[i] = 0.3f * lcgSigned(seed = lcgStep(seed));
      right[i] = 0.3f * lcgSigned(seed = lcgStep(seed));
    }
  }
  std::vector<float> left, right;
};

TEST(DisplayFeeds, AHeldFIFOLockDropsBothPushesWithoutWaiting) {
  vexel::gui::testkit::EventLog log;
  vexel::gui::testkit::TestRoot root(&log, 600, 300);
  HalverdClient* client = createClient<HalverdClient>();
  {
    PanoramaDisplay panorama(root.context(), floatParam(*client, kPan), floatParam(*client, kFar),
                             floatParam(*client, kTiltFilter), floatParam(*client, kOutputLevel));
    PhaseDisplay phase(root.context(), 128);
    phase.setPosition({0, 0, 128, 129});
    const Stereo audio(128, 5);
    auto pushBoth = [&] {
      panorama.pushFeedback(0.5f, -3.0f, 1.0f, 1.2f, 48000.0f);
      phase.pushSamples(audio.left.data(), audio.right.data(), 128, 48000.0f);
    };
    const bool neitherWaited = whileLockHeldElsewhere(DisplayTestAccess::feedLock(panorama), [&] {
      EXPECT_TRUE(whileLockHeldElsewhere(DisplayTestAccess::feedLock(phase), [&] {
        pushBoth();
        // The reading side finds the locks busy too and reads nothing.
        panorama.onAnimate(0.015, 0.0);
        phase.onAnimate(0.015, 0.0);
      }));
    });
    EXPECT_TRUE(neitherWaited);
    EXPECT_EQ(DisplayTestAccess::feedCount(panorama), 0u);
    EXPECT_EQ(DisplayTestAccess::feedCount(phase), 0u);
    EXPECT_EQ(panorama.latestFeed().pan, 0.0f);
    EXPECT_EQ(phase.pairsRead(), 0);

    pushBoth();
    EXPECT_EQ(DisplayTestAccess::feedCount(panorama), 1u);
    EXPECT_EQ(DisplayTestAccess::feedCount(phase), 32u);
  }
  destroyObject(client);
}

TEST(DisplayFeeds, DrawingNeverWaitsForAParameterLock) {
  vexel::gui::testkit::EventLog log;
  vexel::gui::testkit::TestRoot root(&log, 600, 300);
  LockableParameter pan(3, "Pan", "deg", -90, 90, 0), far(0, "Far", "", -24, 6, 0);
  LockableParameter tilt(2, "Tilt Filter", "dB", -6, 6, 0), level(14, "Output Level", "dB", -60, 18, 0);
  {
    PanoramaDisplay display(root.context(), &pan, &far, &tilt, &level);
    display.setPosition({0, 0, 408, 227});
    Picture image(408, 227, {60, 60, 60, 255});
    const IntRect all{0, 0, 408, 227};
    for (LockableParameter* p : {&pan, &far, &tilt, &level}) {
      EXPECT_TRUE(whileLockHeldElsewhere(p->valueLock(), [&] { display.drawRaw(image.view(), 1, &all); }))
          << p->name().chars;
    }
  }
}

// Bounded in iterations: the audio thread renders a fixed number of blocks while the UI
// thread runs frames, drags the panorama and moves both displays, then a few frames more.
TEST(DisplayFeeds, TheEngineFeedsBothDisplaysWhileTheEditorAnimatesPaintsAndReflows) {
  DisplaysTestClient* client = createClient<DisplaysTestClient>();
  client->resetFromHost(48000.0, 512, 2, 2);
  client->parameter(kPan)->setFromHost(0.75);
  client->parameter(kLfoFar)->setFromHost(0.9);
  DisplaysTestEditor& editor = client->editor();
  editor.openUI(nullptr, nullptr, nullptr, vexel::gui::WindowBackend::headless);
  auto& window = *static_cast<vexel::window::HeadlessWindow*>(editor.window());

  const Stereo in(512, 11);
  std::vector<float> outL(512), outR(512);
  TimeInfo time{120.0, 0, 1};
  auto renderBlock = [&] {
    const float* ins[2] = {in.left.data(), in.right.data()};
    float* outs[2] = {outL.data(), outR.data()};
    client->processAudioFromHost(2, ins, 2, outs, 512, time, false);
  };
  std::atomic<bool> audioDone{false};
  std::atomic<int> uiFrames{0};
  std::thread audio([&] {
    vexel::FPControl fp;
    for (int block = 0; block < 200; ++block) {
      // Keeps pace with the UI thread, so that the two overlap from start to end.
      while (uiFrames < block / 2) std::this_thread::yield();
      renderBlock();
    }
    audioDone = true;
  });

  int32_t mostPairs = 0;
  auto frame = [&] {
    window.advanceClock(15);
    window.tick();
    window.paint();
    mostPairs = std::max(mostPairs, editor.phase->pairsRead());
    ++uiFrames;
  };
  for (int i = 0; i < 3000 && !audioDone; ++i) {
    frame();
    if (i % 40 == 10) {  // a drag across the field
      window.mouseMove(260, 140);
      window.mouseDown(0);
      window.mouseMove(150, 100);
      window.mouseUp(0);
    }
    if (i % 40 == 30) {  // the reflow of a resize
      const bool wide = (i / 40) % 2 == 0;
      editor.phase->setPosition(wide ? IntRect{420, 50, 548, 179} : IntRect{420, 50, 516, 147});
      editor.panorama->setPosition(wide ? IntRect{4, 6, 412, 233} : IntRect{4, 6, 310, 176});
    }
  }
  audio.join();
  // A drag can land after the audio thread's last chunk, and a full ring drops new feeds:
  // once the ring has drained, one more block carries the pan the parameter holds now.
  for (int i = 0; i < 40; ++i) frame();
  {
    vexel::FPControl fp;
    renderBlock();
  }
  for (int i = 0; i < 40; ++i) frame();

  EXPECT_EQ(editor.feeds.load(), 804);
  EXPECT_GT(mostPairs, 0);
  // The ring drained to the last chunk's placement: the pan the parameter asks for.
  EXPECT_NEAR(editor.panorama->latestFeed().pan, client->parameter(kPan)->asFloat()->value() / 90.0, 1e-6);
  editor.closeUI();
  destroyObject(client);
}

// The destructor takes the client's GUI flag before it destroys the editor, so a feed in
// progress finishes on a living editor.
TEST(DisplayFeeds, DestroyingTheClientWaitsForAFeedUnderWay) {
  DisplaysTestClient* client = createClient<DisplaysTestClient>();
  client->resetFromHost(44100.0, 128, 2, 2);
  DisplaysTestEditor& editor = client->editor();
  editor.pauseInFeed = true;
  DisplaysTestEditor::feedActiveAtDestruction = true;
  const Stereo in(128, 3);
  std::vector<float> outL(128), outR(128);
  std::thread audio([&] {
    vexel::FPControl fp;
    const float* ins[2] = {in.left.data(), in.right.data()};
    float* outs[2] = {outL.data(), outR.data()};
    client->processAudio(2, ins, 2, outs, 128, TimeInfo{120.0, 0, 0});
  });
  while (!editor.insideFeed) std::this_thread::yield();
  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    destroyObject(client);
    destroyed = true;
  });
  // Not a measurement: a pause long enough for the destructor to reach the flag.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(destroyed);
  editor.releaseFeed = true;
  audio.join();
  destroyer.join();
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(DisplaysTestEditor::feedActiveAtDestruction);
}

}  // namespace
}  // namespace halverd
