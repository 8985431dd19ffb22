// The editor through the real plug-in DLL in the Win32 window, inside a parent window
// made here as the host would: the host's open message gives a child of it, mouse
// messages sent to that child drag the Stereo Width knob, press a Room Algorithm cap and
// click in the panorama, the host hears of each change, and closing, reopening and
// destroying the plug-in with its window open are clean.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halverd/editor_layout.h"
#include "halverd/halverd_param.h"
#include "halverd/loaded_plugin_test.h"
#include "vexel/flp/types.h"
#include "vexel/window/win32_testkit.h"

namespace halverd {
namespace {

using vexel::window::testing::pumpTicks;
using vexel::window::testing::TestParent;
namespace L = layout;

class EditorInTheWin32Window : public LoadedPluginTest {
 protected:
  HWND open() {
    plug.dispatch(vexel::flp::kMsgShowEditor, 0, reinterpret_cast<intptr_t>(parent.hwnd));
    HWND child = reinterpret_cast<HWND>(plug.object()->editorWindow);
    if (child) pumpTicks(child, 2);
    return child;
  }
  void expectAChildOfTheParentsSize(HWND child) const {
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), parent.hwnd);
    RECT r;
    GetClientRect(child, &r);
    EXPECT_EQ(r.right, 824);
    EXPECT_EQ(r.bottom, 584);
  }
  static LPARAM at(int32_t x, int32_t y) { return MAKELPARAM(x, y); }
  static void click(HWND w, int32_t x, int32_t y) {
    SendMessageW(w, WM_MOUSEMOVE, 0, at(x, y));
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(x, y));
    SendMessageW(w, WM_LBUTTONUP, 0, at(x, y));
    pumpTicks(w, 2);
  }

  TestParent parent{nullptr, 824, 584};
};

TEST_F(EditorInTheWin32Window, TheHostsWindowGetsTheEditorAsAChild) {
  HWND child = open();
  expectAChildOfTheParentsSize(child);
  close();
  EXPECT_EQ(plug.object()->editorWindow, 0);
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(EditorInTheWin32Window, MouseMessagesReachTheParametersAndTheHost) {
  HWND w = open();
  ASSERT_NE(w, nullptr);

  const float widthBefore = value(kStereoWidth);
  const int32_t kx = int32_t(L::rectOf(kStereoWidth).centreX()), ky = int32_t(L::rectOf(kStereoWidth).centreY());
  SendMessageW(w, WM_MOUSEMOVE, 0, at(kx, ky));
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(kx, ky));
  for (int32_t dy = 5; dy <= 40; dy += 5) {
    SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, at(kx, ky - dy));
    pumpTicks(w, 1);
  }
  SendMessageW(w, WM_LBUTTONUP, 0, at(kx, ky - 40));
  pumpTicks(w, 2);
  EXPECT_GT(value(kStereoWidth), widthBefore);
  EXPECT_TRUE(hostToldOf(kStereoWidth));

  const L::PushButton& heaven = L::kRoomAlgorithmButtons[0];
  click(w, L::rectOf(kRoomAlgorithm).x0 + (heaven.rect.x0 + heaven.rect.x1) / 2,
        L::rectOf(kRoomAlgorithm).y0 + (heaven.rect.y0 + heaven.rect.y1) / 2);
  EXPECT_EQ(plug.exchangeParameter(kRoomAlgorithm, 0, vexel::flp::kExchangeGet), 3);
  EXPECT_TRUE(hostToldOf(kRoomAlgorithm));

  const float panBefore = value(kPan);
  click(w, L::rectOf(L::Widget::panorama).x0 + 120, L::rectOf(L::Widget::panorama).y0 + 110);
  EXPECT_LT(value(kPan), panBefore);
  EXPECT_TRUE(hostToldOf(kPan));
  EXPECT_TRUE(hostToldOf(kFar));

  const float width = value(kStereoWidth);
  close();
  w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(value(kStereoWidth), width);
  EXPECT_EQ(plug.exchangeParameter(kRoomAlgorithm, 0, vexel::flp::kExchangeGet), 3);
  EXPECT_TRUE(host.faults().empty());
  EXPECT_TRUE(plug.fpFaults.empty());
}

// The host hands a parent that is no longer a window: the editor is refused, the host
// lives on with no editor window, and the next open into a real window works.
TEST_F(EditorInTheWin32Window, AParentThatIsNoWindowIsRefusedAndTheNextOpenWorks) {
  HWND gone;
  {
    TestParent closed{nullptr, 824, 584};
    gone = closed.hwnd;
  }
  ASSERT_FALSE(IsWindow(gone));
  plug.dispatch(vexel::flp::kMsgShowEditor, 0, reinterpret_cast<intptr_t>(gone));
  EXPECT_EQ(plug.object()->editorWindow, 0);
  close();
  HWND child = open();
  expectAChildOfTheParentsSize(child);
  EXPECT_TRUE(host.faults().empty());
  EXPECT_TRUE(plug.fpFaults.empty());
}

// TearDown destroys the plug-in with its window open.
TEST_F(EditorInTheWin32Window, DestroyingThePlugInWithItsWindowOpenIsClean) {
  HWND w = open();
  ASSERT_NE(w, nullptr);
  pumpTicks(w, 2);
}

}  // namespace
}  // namespace halverd
