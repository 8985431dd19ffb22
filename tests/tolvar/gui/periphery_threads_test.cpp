// A host thread changes a value label's parameter while the UI thread draws the label: the
// text is rebuilt and drawn under one lock, so every drawing sees one whole text.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "periphery_fixtures.h"  // generated: kInterfaceFont
#include "tolvar/gui/valuelabel.h"
#include "vexel/pbrwidgets/widget_testkit.h"

namespace tolvar::gui {
namespace {

using vexel::pbrwidgets::testkit::ParamHost;
using vexel::pbrwidgets::testkit::WidgetGUI;

TEST(ValueLabelThreads, AHostChangeWhileDrawingNeverTearsTheText) {
  ParamHost params;
  WidgetGUI gui;
  vexel::graphics::Font font{kInterfaceFontSize, kInterfaceFont};
  // Two values whose texts differ in length, so a torn text would show a mixture.
  vexel::client::LinearFloatParameter p(0, "Gain", "dB", -100.0, 100.0, 0.0);
  p.setClient(params.client.client);
  char a[64], b[64];
  p.setFromHost(0.0);
  p.toDisplay(a, sizeof a);
  p.setFromHost(0.95);
  p.toDisplay(b, sizeof b);
  const std::string textA = std::string(a) + " dB", textB = std::string(b) + " dB";
  ASSERT_NE(textA.size(), textB.size());

  UIValueLabel label(&gui.uiContext(), &p, &font);
  label.setPosition({0, 0, 120, 24});
  label.normalColor = {255, 255, 255, 40};
  std::atomic<bool> stop{false};
  std::thread host([&] {
    for (int32_t i = 0; !stop.load(); ++i) p.setFromHost(i % 2 ? 0.0 : 0.95);
  });
  vexel::pbrwidgets::testkit::Maps maps(120, 24);
  for (int32_t i = 0; i < 300; ++i) {
    maps.draw(label, {0, 0, 120, 24});
    char seen[256];
    label.text().copy(seen, sizeof seen);
    ASSERT_TRUE(seen == textA || seen == textB) << seen;
  }
  stop.store(true);
  host.join();
}

}  // namespace
}  // namespace tolvar::gui
