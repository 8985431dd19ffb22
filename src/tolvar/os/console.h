#pragma once
// The text console in the editor: UITolvarConsole covers the whole editor while open and
// runs the console OS; UITolvarConsoleHint, a small icon, opens and closes it by moving the
// keyboard focus. The console is open exactly while it holds the focus.
#include <cstdint>

#include "halverd/textmode.h"
#include "tolvar/os/console_os.h"
#include "vexel/canvas/canvas.h"
#include "vexel/core/sync.h"
#include "vexel/gui/bufferedelement.h"

namespace tolvar::os {

using vexel::gui::ImageRef;
using vexel::gui::IntRect;
using vexel::gui::MouseState;
using vexel::graphics::L8;
using vexel::graphics::RGBA8;

class UITolvarConsole final : public vexel::gui::UIBufferedElementRaw {
 public:
  static constexpr int32_t kColumns = 32;
  static constexpr int32_t kRows = 20;

  UITolvarConsole(vexel::gui::UIContext* context, vexel::client::Client& client, ConsoleArt bootArt,
                  ConsoleArt menuHeaderArt);
  ~UITolvarConsole() override;

  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& state) override;
  bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const MouseState& state) override;
  void onMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy, const MouseState& state) override;
  void onFocusEnter() override;
  void onFocusExit() override;
  // Only the arrows, enter and escape, and only while the console is open.
  bool onKeyDown(int32_t key) override;
  void onAnimate(double dt, double time) override;
  void drawBufferedRaw(const ImageRef<RGBA8>& colour, const ImageRef<L8>& opacity) override;

  // Called from the editor's reflow: the console covers its parent and is visible while open.
  void updateLayout(float scale);

  // The editor sets the theme, the title and the frame's look here.
  ConsoleLook& look() { return look_; }
  // For tests: the OS and the grid, read under no lock.
  TolvarOSLogic& os() { return *os_; }
  TextConsole& console() { return console_; }
  int32_t mouseColumn() const { return mouseColumn_; }
  int32_t mouseRow() const { return mouseRow_; }

 private:
  // The cell under an element-relative point; false outside the grid or before a layout.
  bool cellAt(int32_t x, int32_t y, int32_t& column, int32_t& row);
  bool computeDirtyArea();
  // Marks what the console will redraw; returns the OS's close request.
  bool flushDirtyArea();
  void closeIfRequested(bool closeRequested);

  ConsoleLook look_;
  TextConsole console_;
  IntRect dirtyArea_{};
  float layoutScale_ = __builtin_nanf("");
  vexel::LazyMutex lock_;  // re-entrant: flushes run inside other entries
  TolvarOSLogic* os_ = nullptr;
  int32_t mouseColumn_ = -1;
  int32_t mouseRow_ = -1;
  double inactiveTime_ = 10.0;
};

class UITolvarConsoleHint final : public vexel::gui::UIElement {
 public:
  UITolvarConsoleHint(vexel::gui::UIContext* context, uint32_t flags, UITolvarConsole& console)
      : UIElement(context, flags), console_(console) {}

  void onMouseEnter() override;
  void onMouseExit() override { onMouseEnter(); }
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& state) override;
  void drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) override;

  RGBA8 iconColour{180, 180, 180, 255};
  RGBA8 frameColour{180, 180, 180, 255};
  RGBA8 innerColour{0, 0, 0, 255};
  RGBA8 hoverColour{255, 255, 255, 255};

 private:
  vexel::canvas::Canvas canvas_;
  UITolvarConsole& console_;
};

}  // namespace tolvar::os
