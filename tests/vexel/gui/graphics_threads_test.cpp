#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "vexel/client/params.h"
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

}  // namespace
}  // namespace vexel::gui
