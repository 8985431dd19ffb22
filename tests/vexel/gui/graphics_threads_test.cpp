#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "vexel/client/params.h"
#include "vexel/gui/bufferedelement.h"
#include "vexel/gui/graphics.h"
#include "vexel/gui/test_gui.h"

namespace vexel::gui {
namespace {

using testkit::EventLog;
using testkit::TestGUI;

// A child that listens to a parameter, as every bound widget does, and marks itself dirty.
class ListeningElement : public UIElement, public client::IParameterListener {
 public:
  ListeningElement(UIContext* context, client::Parameter& p) : UIElement(context, ElementFlags::pbr), p_(p) {
    p_.addListener(this);
  }
  ~ListeningElement() override { p_.removeListener(this); }
  void onParameterChanged(client::Parameter*) override { setDirtyWhole(UpdateKind::byFlags); }

 private:
  client::Parameter& p_;
};

TEST(GUIGraphicsThreads, DestructionWhileAHostThreadKeepsChangingAParameter) {
  for (int round = 0; round < 20; ++round) {
    client::BoolParameter parameter(0, "Switch", false);
    EventLog log;
    auto* gui = createObject<TestGUI>(&log);
    for (int i = 0; i < 8; ++i) {
      auto* e = createObject<ListeningElement>(&gui->uiContext(), parameter);
      e->setPosition({i * 10, 0, i * 10 + 8, 8});
      gui->addChild(e);
    }
    gui->openAndRender();
    std::atomic<bool> stop{false};
    std::atomic<int> changes{0};
    std::thread host([&] {
      for (int i = 0; !stop.load(); ++i) {
        parameter.setFromHost(i & 1);
        changes.fetch_add(1);
      }
    });
    while (changes.load() < 50) std::this_thread::yield();
    destroyObject(gui);
    stop = true;
    host.join();
  }
}

// Draws the version it was last marked for into its buffer.
class VersionBadge : public UIBufferedElementRaw {
 public:
  explicit VersionBadge(UIContext* c) : UIBufferedElementRaw(c, ElementFlags::raw) {}
  void drawBufferedRaw(const ImageRef<RGBA8>& colour, const ImageRef<L8>& opacity) override {
    drawn = version.load(std::memory_order_relaxed);
    colour.at(0, 0) = {uint8_t(drawn), 0, 0, 255};
    opacity.at(0, 0) = 255;
  }
  std::atomic<int> version{0};
  int drawn = -1;
};

// A host thread's mark races the UI thread's frames: whichever frame pulls the rectangle
// must also see that the buffer is stale, or the last change would never be drawn.
TEST(GUIGraphicsThreads, AMarkFromAnotherThreadIsNeverLostToARacingFrame) {
  EventLog log;
  TestGUI gui(&log);
  auto* badge = createObject<VersionBadge>(&gui.uiContext());
  badge->setPosition({0, 0, 4, 4});
  gui.addChild(badge);
  gui.openAndRender();
  for (int round = 1; round <= 300; ++round) {
    std::atomic<bool> marked{false};
    std::thread host([&] {
      badge->version.store(round, std::memory_order_relaxed);
      badge->setDirtyWhole(UpdateKind::byFlags);
      marked = true;
    });
    for (bool done = false; !done;) {
      done = marked.load();
      gui.recomputeDirtyAreas();
      gui.onDraw(0);
    }
    host.join();
    ASSERT_EQ(badge->drawn, round);
  }
}

}  // namespace
}  // namespace vexel::gui
