/*
 * Connects the editor's events to the OS logic that draws the text grid. Mouse handlers turn
 * pixels into cells and pass them to the OS; flushDirtyArea then marks what the grid reports as
 * changed, and the later draw call renders that area and fills the opacity image. Focus drives
 * opening and closing: the focus handlers set the OS's active flag, and a close request found
 * after a key or click clears the focus. The handlers share one lock, which must be re-entrant
 * because they call helpers that lock it again.
 */
#include "tolvar/os/console.h"

#include <cmath>

#include "vexel/core/object.h"
#include "vexel/gui/context.h"

namespace tolvar::os {

using vexel::LockGuard;
namespace ClickResult = vexel::gui::ClickResult;
namespace ElementFlags = vexel::gui::ElementFlags;
namespace Key = vexel::gui::Key;

namespace {

constexpr double kAnimateAfterClosingSeconds = 1.0;

halverd::TextConsoleOptions consoleOptions() {
  halverd::TextConsoleOptions o;
  o.outputMode = 1;
  o.horizontalAlign = 1;
  o.verticalAlign = 1;
  // Goes with keepBufferBetweenRedraws in the constructor: a partial update relies on the rest of
  // the image still being there.
  o.partialUpdates = true;
  o.borderColourIndex = 0;
  o.borderGlows = false;
  o.blinkPeriodMs = 1000.0;
  o.bloomAmount = 1.0f;
  o.blurScale = 1.0f;
  o.inkGlows = true;
  o.backgroundGlows = false;
  o.bloomNoise = true;
  o.noiseAmount = 1.0f;
  o.overexposure = false;
  o.overexposureAmount = 0.3f;
  o.crtSignal = true;
  o.vignette = true;
  o.vignetteCentreX = 0.5f;
  o.vignetteCentreY = 0.5f;
  o.vignetteRadius = 1.05f;
  o.vignetteAmount = 0.35f;
  o.vignetteColour = {0, 0, 20, 255};
  return o;
}

}  // namespace

UITolvarConsole::UITolvarConsole(vexel::gui::UIContext* context, vexel::client::Client& client, ConsoleArt bootArt,
                                 ConsoleArt menuHeaderArt)
    : UIBufferedElementRaw(context, ElementFlags::raw | ElementFlags::animated) {
  // The console redraws only what changed, on top of what it drew before.
  keepBufferBetweenRedraws();
  console_.setSize(kColumns, kRows);
  console_.setOptions(consoleOptions());
  lock_.create();
  os_ = vexel::createObject<TolvarOSLogic>(context, client, look_, bootArt, menuHeaderArt);
  os_->runIdleFrame(console_);
}

UITolvarConsole::~UITolvarConsole() { vexel::destroyObject(os_); }

bool UITolvarConsole::cellAt(int32_t x, int32_t y, int32_t& column, int32_t& row) {
  const int32_t scale = console_.scale();
  if (scale <= 0 || console_.offsetX() < 0 || console_.offsetY() < 0) return false;
  const int32_t px = x - console_.offsetX(), py = y - console_.offsetY();
  // Without this test, division toward zero would put a point just left of or above the grid in
  // column or row 0.
  if (px < 0 || py < 0) return false;
  // With 16-pixel cells, px 35 gives column 2. Results past the right or bottom edge are written
  // before the return value rejects them, so callers use them only on true.
  column = px / (scale * halverd::kGlyphSize);
  row = py / (scale * halverd::kGlyphSize);
  return column < console_.columns() && row < console_.rows();
}

bool UITolvarConsole::computeDirtyArea() {
  LockGuard guard(lock_);
  dirtyArea_ = console_.getDirtyArea();
  // The clip keeps the pixel loops in drawBufferedRaw within the element's bounds.
  if (!dirtyArea_.empty()) dirtyArea_ = dirtyArea_.intersected({0, 0, width(), height()});
  return !dirtyArea_.empty();
}

bool UITolvarConsole::flushDirtyArea() {
  LockGuard guard(lock_);
  if (computeDirtyArea()) setDirtyRect(dirtyArea_, vexel::gui::UpdateKind::byFlags);
  return os_->closeRequested;
}

void UITolvarConsole::closeIfRequested(bool closeRequested) {
  if (closeRequested && context()->focused() == this) context()->clearFocus();
}

int32_t UITolvarConsole::onMouseClick(int32_t x, int32_t y, int32_t, bool, const MouseState&) {
  LockGuard guard(lock_);
  int32_t column, row;
  if (!cellAt(x, y, column, row)) {
    // A click in the margin around the grid closes the console.
    if (context()->focused()) context()->clearFocus();
    return ClickResult::handled;
  }
  mouseColumn_ = column;
  mouseRow_ = row;
  os_->onMouseClick(console_, column, row);
  // An app may have asked to close during this click. Plain handled is then returned, since
  // handledTakeFocus would claim the focus just given up.
  if (flushDirtyArea() && context()->focused() == this) {
    context()->clearFocus();
    return ClickResult::handled;
  }
  return ClickResult::handledTakeFocus;
}

void UITolvarConsole::onMouseMove(int32_t x, int32_t y, int32_t, int32_t, const MouseState&) {
  LockGuard guard(lock_);
  int32_t column, row;
  if (cellAt(x, y, column, row)) {
    // Movement within one cell brings the OS nothing new, so it causes neither a call nor a flush.
    if (column == mouseColumn_ && row == mouseRow_) return;
    mouseColumn_ = column;
    mouseRow_ = row;
    os_->onMouseMove(console_, column, row);
    flushDirtyArea();
  } else if (mouseColumn_ != -1) {
    // The area is flushed at the next animation tick.
    mouseColumn_ = mouseRow_ = -1;
    os_->onMouseExit(console_);
  }
}

bool UITolvarConsole::onMouseWheel(int32_t, int32_t, int32_t, int32_t wheelY, const MouseState&) {
  LockGuard guard(lock_);
  os_->onMouseWheel(console_, wheelY, mouseColumn_, mouseRow_);
  flushDirtyArea();
  return true;
}

bool UITolvarConsole::onKeyDown(int32_t key) {
  LockGuard guard(lock_);
  // The element tree offers keys to every element; a closed console must not act on them.
  if (context()->focused() != this) return false;
  switch (key) {
    case Key::up:
    case Key::down:
    case Key::left:
    case Key::right:
    case Key::enter:
    case Key::escape:
      break;
    default:
      return false;
  }
  os_->onKey(console_, key, mouseColumn_, mouseRow_);
  closeIfRequested(flushDirtyArea());
  return true;
}

void UITolvarConsole::onFocusEnter() {
  LockGuard guard(lock_);
  // A request left from the last time the console was open could otherwise close it at the first
  // key or click.
  os_->closeRequested = false;
  os_->active = true;
  // Runs after active is set, because updateLayout takes the visibility from it.
  updateLayout(layoutScale_);
}

void UITolvarConsole::onFocusExit() {
  LockGuard guard(lock_);
  os_->active = false;
  updateLayout(layoutScale_);
}

void UITolvarConsole::onAnimate(double dt, double) {
  LockGuard guard(lock_);
  if (os_->active) {
    inactiveTime_ = 0.0;
    os_->animate(console_, dt, mouseColumn_, mouseRow_);
    flushDirtyArea();
    return;
  }
  // The closing frames still play for a moment; then the console rests.
  inactiveTime_ += dt;
  // The time is added before the test: ticks of 0.25 s play at 0.25, 0.5 and 0.75 and stop at 1.0.
  // The initial 10.0 keeps a console that was never opened at rest.
  if (inactiveTime_ < kAnimateAfterClosingSeconds) os_->animate(console_, dt, mouseColumn_, mouseRow_);
}

void UITolvarConsole::updateLayout(float scale) {
  LockGuard guard(lock_);
  layoutScale_ = scale;
  // The scale is NaN until the first reflow, so a focus change before that alters neither position
  // nor visibility.
  if (std::isnan(scale)) return;
  if (vexel::gui::UIElement* p = parent()) {
    const IntRect cover{0, 0, p->width(), p->height()};
    if (position() != cover) setPosition(cover);
  }
  setVisible(os_->active);
}

void UITolvarConsole::drawBufferedRaw(const ImageRef<RGBA8>& colour, const ImageRef<L8>& opacity) {
  LockGuard guard(lock_);
  console_.setOutputImage(colour);
  // The area is computed again here because the grid may have changed since the last flush.
  if (!computeDirtyArea()) return;
  console_.render();
  // The console's rendered alpha is its opacity over the editor.
  for (int32_t y = dirtyArea_.y0; y < dirtyArea_.y1; ++y) {
    const RGBA8* c = colour.row(y);
    L8* o = opacity.row(y);
    for (int32_t x = dirtyArea_.x0; x < dirtyArea_.x1; ++x) o[x] = c[x].a;
  }
  dirtyArea_ = {};
}

}  // namespace tolvar::os
