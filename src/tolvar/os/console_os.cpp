/*
 * Turns widget events and timer steps into input records and runs the application on top of a
 * stack with them. Each frame starts from a blank grid, a reset style and a freshly loaded
 * palette; the application then draws, and the mouse cell is inverted last. Launching, replacing
 * and exiting only change the stack and restart the application clock, so their effect shows on
 * the next frame, which is why an event runs two. The application objects are created once and
 * live as long as the OS, so returning to one finds the same object.
 */
#include "tolvar/os/console_os.h"

#include <algorithm>
#include <cmath>

#include "tolvar/os/apps/boot.h"
#include "tolvar/os/apps/mainmenu.h"
#include "tolvar/os/apps/presets.h"
#include "vexel/core/object.h"

namespace tolvar::os {

using halverd::RGBA8;
using vexel::createObject;
using vexel::destroyObject;

namespace {

constexpr uint8_t kFrameAlpha = 245;     // the editor shows faintly through the console
constexpr uint8_t kFlashingAlpha = 200;  // and more so during a flash

bool validId(int32_t id) { return id >= 0 && id < AppId::count; }

}  // namespace

// Members initialise in declaration order, so the client, context, look and stack are ready before
// the applications receive *this. The look is held by reference: it must outlive the OS, and
// changes to it show on the next frame.
TolvarOSLogic::TolvarOSLogic(vexel::gui::IUIContext* context, vexel::client::Client& client, const ConsoleLook& look,
                             ConsoleArt bootArt, ConsoleArt menuHeaderArt)
    : client_(client),
      context_(context),
      look_(look),
      boot_(createObject<AppBootSequence>(*this, bootArt)),
      presets_(createObject<AppPresets>(*this)),
      mainMenu_(createObject<AppMainMenu>(*this, menuHeaderArt, look.titleOverride)) {}

TolvarOSLogic::~TolvarOSLogic() {
  destroyObject(boot_);
  destroyObject(presets_);
  destroyObject(mainMenu_);
}

TolvarOSApp& TolvarOSLogic::app(int32_t id) {
  switch (id) {
    case AppId::boot:
      return *boot_;
    case AppId::mainMenu:
      return *mainMenu_;
    default:  // only valid ids are stacked
      return *presets_;
  }
}

TolvarOSInput TolvarOSLogic::frameInput(int32_t column, int32_t row) const {
  TolvarOSInput input;
  input.mouseColumn = column;
  input.mouseRow = row;
  input.appTime = appTime_;
  input.idleTime = idleTime_;
  input.active = active;
  return input;
}

// The input was filled before the idle clock was reset, so both copies are cleared. The second
// frame keeps the mouse cell but carries no key, click or wheel, so the event is not acted on
// twice.
void TolvarOSLogic::eventFrames(TextConsole& console, TolvarOSInput input) {
  idleTime_ = 0.0;
  input.idleTime = 0.0;
  runFrame(console, input);
  runFrame(console, frameInput(input.mouseColumn, input.mouseRow));
}

void TolvarOSLogic::onKey(TextConsole& console, int32_t key, int32_t column, int32_t row) {
  TolvarOSInput input = frameInput(column, row);
  input.keyPressed = true;
  input.key = key;
  eventFrames(console, input);
}

bool TolvarOSLogic::onMouseClick(TextConsole& console, int32_t column, int32_t row) {
  TolvarOSInput input = frameInput(column, row);
  input.clicked = true;
  eventFrames(console, input);
  return true;
}

void TolvarOSLogic::onMouseMove(TextConsole& console, int32_t column, int32_t row) {
  TolvarOSInput input = frameInput(column, row);
  input.moved = true;
  eventFrames(console, input);
}

void TolvarOSLogic::onMouseWheel(TextConsole& console, int32_t steps, int32_t column, int32_t row) {
  TolvarOSInput input = frameInput(column, row);
  input.wheel = steps;
  eventFrames(console, input);
}

// Leaving the grid is not activity: the idle time keeps running.
void TolvarOSLogic::onMouseExit(TextConsole& console) { runFrame(console, frameInput()); }

void TolvarOSLogic::runIdleFrame(TextConsole& console) {
  TolvarOSInput input;
  input.active = active;
  runFrame(console, input);
}

void TolvarOSLogic::animate(TextConsole& console, double dt, int32_t column, int32_t row) {
  flashCountdown_ = std::max(0.0, flashCountdown_ - dt);
  // Application time stands still while the console is inactive; idle time and the flash countdown
  // run regardless.
  if (active) appTime_ += dt;
  idleTime_ += dt;

  // Glyphs of blinking cells show in the first half of each period; a step longer than
  // the period counts as one period.
  const double period = console.options().blinkPeriodMs * 0.001;
  // With a period of 1 s, a clock at 0.4 and a step of 0.3, x is 0.7, which is past 0.5, so
  // blinking glyphs are hidden.
  const double x = std::min(period, dt) + console.blinkClock;
  console.blinkPhase = 0.5 * period > x;
  if (console.blinkPhase != console.blinkPhaseRendered()) console.markCellsChanged();
  // A zero period makes fmod return NaN; with 0.0 as its first argument, std::max then yields 0.0,
  // so the clock never keeps a NaN.
  console.blinkClock = std::max(0.0, std::fmod(x, period));

  runFrame(console, frameInput(column, row));
}

void TolvarOSLogic::loadPalette(TextConsole& console) {
  // Clamped at each read, so a setting of 99 shows theme 14.
  const int32_t theme = std::clamp(look_.themeIndex, 0, kThemeCount - 1);
  for (int32_t i = 0; i < halverd::kPaletteSize; ++i) {
    RGBA8 colour = themeColour(theme, i);
    if (i == 0) colour.a = flashCountdown_ > 0.0 ? kFlashingAlpha : kFrameAlpha;
    console.setPaletteEntry(i, colour);
  }
}

void TolvarOSLogic::runFrame(TextConsole& console, const TolvarOSInput& input) {
  // A negative dimension counts as zero here; cast directly to size_t it would become a huge cell
  // count.
  const size_t cellCount = size_t(std::max(console.columns(), 0)) * size_t(std::max(console.rows(), 0));
  std::fill_n(console.cells(), cellCount, halverd::kBlankCell);
  // Applications that leave tags open would otherwise fill the style stack frame by frame.
  console.resetStyleDepth();
  console.top() = {0, 8, 0, 0, 0};
  console.markCellsChanged();
  loadPalette(console);

  if (depth_ > 0) app(topApp()).run(console, input);

  // The mouse cursor is an inverted cell.
  const int32_t c = input.mouseColumn, r = input.mouseRow;
  // The default cell of -1, -1 from frameInput fails this test, so no cursor is drawn when the
  // mouse is off the grid.
  if (c >= 0 && c < console.columns() && r >= 0 && r < console.rows()) {
    halverd::TextCell& cell = console.cells()[size_t(r) * size_t(console.columns()) + size_t(c)];
    // Swaps the two colour nibbles, 0x0F becoming 0xF0. This follows the application's drawing,
    // which would otherwise overwrite it.
    cell.colours = uint8_t((cell.colours << 4) | (cell.colours >> 4));
  }
}

// Only the top entry is compared, so an id lower in the stack can be stacked again. A refused
// launch leaves the application clock running.
void TolvarOSLogic::launchApp(int32_t id) {
  if (!validId(id) || depth_ >= kMaxAppDepth || topApp() == id) return;
  stack_[depth_++] = id;
  appTime_ = 0.0;
}

void TolvarOSLogic::replaceApp(int32_t id) {
  if (!validId(id) || topApp() == id) return;
  stack_[depth_ - 1] = id;
  appTime_ = 0.0;
}

// The last application is never popped, which keeps topApp's index valid; the clock restarts even
// then.
void TolvarOSLogic::exitApp() {
  if (depth_ >= 2) --depth_;
  appTime_ = 0.0;
}

}  // namespace tolvar::os
