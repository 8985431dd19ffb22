// Rules are added on the UI thread while a host thread's automation evaluates them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tolvar/gui/condlogic.h"
#include "vexel/pbrwidgets/widget_testkit.h"

namespace tolvar::gui {
namespace {

using vexel::createObject;
using vexel::client::BoolParameter;
using vexel::client::IntegerParameter;
using vexel::gui::MouseState;

using vexel::pbrwidgets::testkit::ParamHost;
using vexel::pbrwidgets::testkit::WidgetGUI;

TEST(CondLogicThreads, RulesAddedWhileAHostThreadEvaluatesAreSeenWhole) {
  for (int round = 0; round < 20; ++round) {
    ParamHost params;
    WidgetGUI gui;
    auto* owner = gui.place(createObject<vexel::gui::UIElement>(&gui.uiContext(), 2u), {0, 0, 10, 10});
    BoolParameter* automated = params.addBool(true);
    CondLogic logic(owner);
    CondRule first;
    first.kind = CondKind::equal;
    first.param = automated;
    first.compareValue = 1.0;
    logic.addCondition(first);
    std::atomic<bool> stop{false};
    std::thread host([&] {
      for (int i = 0; !stop.load(); ++i) automated->setFromHost(i % 2 ? 1.0 : 0.0);
    });
    // Every rule reads the automated parameter, so a half-written slot would be evaluated.
    for (int32_t k = 1; k < CondLogic::kMaxRules; ++k) {
      CondRule r;
      r.kind = k % 2 ? CondKind::notLessThan : CondKind::equal;
      r.param = automated;
      r.compareValue = k % 2 ? 0.0 : 1.0;
      logic.addCondition(r);
    }
    stop = true;
    host.join();
    automated->setFromHost(1.0);
    EXPECT_TRUE(logic.isTrue());
    automated->setFromHost(0.0);
    EXPECT_TRUE(logic.isFalse());
  }
}

}  // namespace
}  // namespace tolvar::gui
