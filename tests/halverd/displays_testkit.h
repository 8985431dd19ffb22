#pragma once
// The displays inside a stand-in for the editor: the real client, whose audio thread
// feeds an editor object that owns one panorama and one phase display and forwards the
// feed calls to them, as the editor will. Also the hooks that reach the displays' FIFO
// locks, and a helper that holds a lock on a thread of its own.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "halverd/display_feeds.h"
#include "halverd/halverd_param.h"
#include "halverd/main.h"
#include "halverd/panorama.h"
#include "halverd/phasedisplay.h"
#include "vexel/client/params.h"
#include "vexel/core/object.h"
#include "vexel/core/timedfifo_test_access.h"
#include "vexel/gui/graphics.h"

namespace halverd {

struct DisplayTestAccess {
  static vexel::LazyMutex& feedLock(PanoramaDisplay& d) { return vexel::TimedFIFOTestAccess::lock(d.feed_); }
  static vexel::LazyMutex& feedLock(PhaseDisplay& d) { return vexel::TimedFIFOTestAccess::lock(d.feed_); }
  static uint32_t feedCount(const PanoramaDisplay& d) { return vexel::TimedFIFOTestAccess::count(d.feed_); }
  static uint32_t feedCount(const PhaseDisplay& d) { return vexel::TimedFIFOTestAccess::count(d.feed_); }
  // As if the density's allocation had come out short.
  static void shrinkAccumulation(PhaseDisplay& d, size_t cells) {
    std::free(d.accumulation_);
    d.accumulation_ = static_cast<int32_t*>(std::calloc(cells, sizeof(int32_t)));
    d.accumulationCount_ = cells;
  }
};

// A plain RGBA8 picture that tests pass around by value.
struct Picture {
  Picture(int32_t w, int32_t h, vexel::gui::RGBA8 fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
  vexel::gui::ImageRef<vexel::gui::RGBA8> view() { return {width, height, int64_t(width) * 4, pixels.data()}; }
  vexel::gui::RGBA8 at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  int32_t width, height;
  std::vector<vexel::gui::RGBA8> pixels;
};

inline vexel::client::FloatParameter* floatParam(vexel::client::Client& c, HalverdParam p) {
  return c.parameter(size_t(p))->asFloat();
}

// The editor's part in the feed: the displays, and a pause inside the phase feed that
// lets a test hold the audio thread there.
class DisplaysTestEditor final : public vexel::gui::GUIGraphics, public HalverdDisplayFeeds {
 public:
  static vexel::gui::SizeConstraints constraints() {
    vexel::gui::SizeConstraints c;
    c.kind = vexel::gui::SizeConstraintsKind::freeSize;
    c.defaultWidth = 560;
    c.defaultHeight = 240;
    c.minWidth = c.minHeight = 1;
    c.maxWidth = c.maxHeight = 4096;
    return c;
  }

  explicit DisplaysTestEditor(vexel::client::Client& client)
      : GUIGraphics(constraints(), vexel::gui::ElementFlags::pbr) {
    panorama = vexel::createObject<PanoramaDisplay>(&uiContext(), floatParam(client, kPan), floatParam(client, kFar),
                                                    floatParam(client, kTiltFilter), floatParam(client, kOutputLevel));
    phase = vexel::createObject<PhaseDisplay>(&uiContext(), client.maxFramesPerCall());
    panorama->setPosition({4, 6, 412, 233});
    phase->setPosition({420, 50, 548, 179});
    addChild(panorama);
    addChild(phase);
  }
  ~DisplaysTestEditor() override { feedActiveAtDestruction = feedActive.load(); }

  void sendPanoramaFeedback(float pan, float far, float tilt, float gain, float sampleRate) override {
    feedActive = true;
    panorama->pushFeedback(pan, far, tilt, gain, sampleRate);
  }
  void sendPhaseSamples(const float* left, const float* right, int32_t frames, float sampleRate) override {
    if (pauseInFeed) {
      insideFeed = true;
      while (!releaseFeed) std::this_thread::yield();
    }
    phase->pushSamples(left, right, frames, sampleRate);
    ++feeds;
    feedActive = false;
  }

  PanoramaDisplay* panorama;
  PhaseDisplay* phase;
  std::atomic<int> feeds{0};
  std::atomic<bool> feedActive{false};
  std::atomic<bool> pauseInFeed{false};
  std::atomic<bool> insideFeed{false};
  std::atomic<bool> releaseFeed{false};
  // Written by the destructor into a place that outlives it.
  static inline bool feedActiveAtDestruction = false;
};

// The real client, whose editor is the stand-in.
class DisplaysTestClient final : public HalverdClient {
 public:
  vexel::client::IGraphics* createGraphics() override {
    auto* editor = vexel::createObject<DisplaysTestEditor>(*this);
    setDisplayFeeds(editor);
    return editor;
  }
  DisplaysTestEditor& editor() { return *static_cast<DisplaysTestEditor*>(ensureGraphics()); }
};

// Holds the lock on a thread of its own while `whileHeld` runs on the caller's, then lets
// it go. A caller that waits for the lock is set free after a few seconds, so that the
// fault shows as a failure instead of a hang; returns false in that case.
inline bool whileLockHeldElsewhere(vexel::LazyMutex& lock, const std::function<void()>& whileHeld) {
  std::atomic<bool> held{false}, done{false}, timedOut{false};
  std::thread holder([&] {
    lock.lock();
    held = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    timedOut = !done.load();
    lock.unlock();
  });
  while (!held) std::this_thread::yield();
  whileHeld();
  done = true;
  holder.join();
  return !timedOut;
}

}  // namespace halverd
