// The text box: a click activates it, keys with a character append, backspace removes the
// last byte, keys without one (delete among them) change nothing, and leaving ends editing.
#include <gtest/gtest.h>

#include "label_fixtures.h"  // generated: kInterfaceFont
#include "vexel/core/object.h"
#include "vexel/pbrwidgets/textbox.h"
#include "vexel/pbrwidgets/widget_testkit.h"

namespace vexel::pbrwidgets {
namespace {

using testkit::WidgetGUI;
namespace Key = gui::Key;

TEST(TextBox, TypesWhileActiveAndNothingForKeysWithoutACharacter) {
  WidgetGUI gui;
  graphics::Font font{kInterfaceFontSize, kInterfaceFont};
  auto* box = gui.place(createObject<UITextBox>(&gui.uiContext(), &font), {10, 10, 90, 30});
  EXPECT_FALSE(box->onKeyDown(Key::lowerA));  // not active yet
  EXPECT_EQ(box->onMouseClick(3, 3, gui::MouseButton::right, false, {}), gui::ClickResult::startDrag);
  for (int32_t k : {int32_t(Key::lowerA), Key::lowerA + 1, Key::lowerA + 2, int32_t(Key::backspace)}) EXPECT_TRUE(box->onKeyDown(k));
  EXPECT_EQ(box->getText(), "ab");
  // Keys without a character still count as handled and change nothing; delete adds no byte.
  gui.takePBRDirty();
  for (int32_t k : {int32_t(Key::del), int32_t(Key::enter), int32_t(Key::escape), int32_t(Key::up), int32_t(Key::unsupported)}) EXPECT_TRUE(box->onKeyDown(k));
  EXPECT_EQ(box->getText(), "ab");
  EXPECT_FALSE(gui.takePBRDirty().empty());
  for (int32_t k : {Key::upperA + 25, Key::digit0 + 9, int32_t(Key::space)}) box->onKeyDown(k);
  EXPECT_EQ(box->getText(), "abZ9 ");
  for (int32_t i = 0; i < 7; ++i) box->onKeyDown(Key::backspace);  // more than there is
  EXPECT_EQ(box->getText(), "");
  box->onMouseExit();
  EXPECT_FALSE(box->onKeyDown(Key::lowerA));
  EXPECT_EQ(box->getText(), "");
}

TEST(TextBox, DrawsItsBoxOverTheDirtyAreaOnly) {
  WidgetGUI gui;
  graphics::Font font{kInterfaceFontSize, kInterfaceFont};
  UITextBox box(&gui.uiContext(), &font);
  box.setPosition({0, 0, 20, 10});
  box.backgroundColor = {1, 2, 3, 4};
  testkit::Maps maps(20, 10);
  maps.draw(box, {5, 0, 20, 10});
  EXPECT_EQ(maps.diffuse.at(5, 0), (RGBA8{1, 2, 3, 4}));
  EXPECT_EQ(maps.diffuse.at(4, 0), (RGBA8{0, 0, 0, 0}));
}

}  // namespace
}  // namespace vexel::pbrwidgets
