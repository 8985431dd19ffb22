// The hint line's text rewritten on another thread while it is drawn: every drawing sees
// one whole text.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "controls_testkit.h"
#include "tolvar/gui/globalhint.h"

namespace tolvar::gui {
namespace {

using vexel::client::LinearFloatParameter;
using vexel::client::Parameter;
using vexel::graphics::OwnedImage;

// Accepts the three whole states: no text, the value line and the message. A mix, such as the
// message followed by the tail of a longer value line, matches none of them.
bool wellFormed(std::string_view text) {
  return text.empty() || (text.substr(0, 8) == "Amount =" && text.back() == '%') || text == "Saved";
}

TEST(GlobalHintThreads, ChangesOnAnotherThreadNeverTearTheDrawnText) {
  testkit::NamedParams params;
  vexel::pbrwidgets::testkit::WidgetGUI gui;
  LinearFloatParameter* amount = params.make<LinearFloatParameter>("Amount", "%", 0.0, 100.0, 50.0);
  Parameter* list[] = {amount};
  auto* hint = gui.place(vexel::createObject<UIGlobalHint>(&gui.uiContext(), 1, list, &testkit::interfaceFont()),
                         {0, 0, 200, 23});
  // The edit opens before the writer starts and closes after the join, so each setFromGUI falls
  // inside one gesture.
  amount->beginParamEdit();
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int32_t i = 0; !stop.load(); ++i) {
      amount->setFromGUI(double(i % 1000) * 0.1);
      if (i % 64 == 0) hint->showMessage("Saved", i % 128 == 0 ? 1 : 0);
    }
  });
  OwnedImage<RGBA8> picture;
  for (int32_t i = 0; i < 400; ++i) {
    hint->onAnimate(0.0005, 0.0);
    // One result serves both the check and the failure message; a second shown() could already
    // hold other text.
    const UIGlobalHint::Shown s = hint->shown();
    ASSERT_TRUE(wellFormed(s.view())) << std::string(s.view());
    testkit::drawRawOnDark(*hint, picture);
  }
  stop.store(true);
  writer.join();
  amount->endParamEdit();
}

}  // namespace
}  // namespace tolvar::gui
