/*
 * Simulates a window in memory: calls such as mouseMove and tick stand in for system messages and
 * pass through translator_ to the listener, while nowMs_ moves only when advanced. Ticks and
 * resizes collect rectangles in invalid_; paint has the listener draw its buffer, copies those
 * rectangles to screen_ and empties the list. The client size lives in translator_, so it must be
 * updated before screen_ is resized. The translator calls back into this object for capture and
 * leave notices.
 */
#include "vexel/window/headlesswindow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tinct/plugins/png.h"
#include "vexel/core/alloc.h"

namespace vexel::window {
namespace {

// What a never-painted part of the screen shows, so that a missing copy stands out.
constexpr graphics::RGBA8 kUnpainted = {255, 0, 255, 255};

constexpr uint32_t kTimerPeriodMs = 15;

}  // namespace

HeadlessWindow::HeadlessWindow(IWindowListener& listener, int32_t width, int32_t height, int32_t pixelFormat)
    : translator_(listener, *this), pixelFormat_(pixelFormat) {
  toPixelFormat(kUnpainted, pixelFormat);  // an unknown format is fatal here, not at the first paint
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  translator_.clientSize(width, height);
  resizeScreen(width, height);
  translator_.startClock(getTimeMs());
}

void HeadlessWindow::waitEventAndDispatch() {
  advanceClock(kTimerPeriodMs);
  tick();
  paint();
}

bool HeadlessWindow::requestResize(int32_t width, int32_t height, bool) {
  if (width < 0 || height < 0) return false;
  // The new client size must be in place first, because resizeScreen invalidates through a clip to
  // width() and height(): growing from 100 to 200 wide in the other order would leave only the
  // first 100 columns invalid.
  translator_.clientSize(width, height);
  resizeScreen(width, height);
  return true;
}

void HeadlessWindow::tick() { invalidate(translator_.tick(getTimeMs())); }

void HeadlessWindow::invalidate(const graphics::IntRect& rect) {
  graphics::IntRect clipped = rect.intersected({0, 0, width(), height()});
  // Empty results are dropped, since paint takes a non-empty list to mean there is work; tick
  // passes an empty rectangle when nothing changed.
  if (!clipped.empty()) invalid_.push(clipped);
}

bool HeadlessWindow::paint() {
  if (invalid_.empty()) return false;
  translator_.beforePaint();
  translator_.listener().onDraw(pixelFormat_);
  // The buffer may be smaller than the client area while the listener lags a resize.
  graphics::ImageRef<graphics::RGBA8> source = buffer();
  for (const graphics::IntRect& area : invalid_) {
    // With a buffer 150 wide and an area from 0 to 200, columns 0 to 149 are copied and the rest
    // of the screen keeps what it showed.
    graphics::IntRect r = area.intersected({0, 0, source.width, source.height});
    if (r.empty()) continue;
    for (int32_t y = r.y0; y < r.y1; ++y)
      std::memcpy(&screen_.at(r.x0, y), &source.at(r.x0, y), size_t(r.width()) * sizeof(graphics::RGBA8));
  }
  invalid_.clear();
  return true;
}

void HeadlessWindow::mouseMove(int32_t x, int32_t y, uint32_t keyFlags, bool altDown) {
  translator_.mouseMove(x, y, mouseStateFromKeyFlags(keyFlags, altDown));
}

bool HeadlessWindow::mouseDown(int32_t button, uint32_t keyFlags, bool altDown) {
  return translator_.buttonDown(translator_.lastMouseX(), translator_.lastMouseY(), button, false,
                                mouseStateFromKeyFlags(keyFlags, altDown));
}

bool HeadlessWindow::doubleClick(int32_t button, uint32_t keyFlags, bool altDown) {
  return translator_.buttonDown(translator_.lastMouseX(), translator_.lastMouseY(), button, true,
                                mouseStateFromKeyFlags(keyFlags, altDown));
}

bool HeadlessWindow::mouseUp(int32_t button, uint32_t keyFlags, bool altDown) {
  return translator_.buttonUp(translator_.lastMouseX(), translator_.lastMouseY(), button,
                              mouseStateFromKeyFlags(keyFlags, altDown));
}

bool HeadlessWindow::mouseWheel(int32_t x, int32_t y, int16_t delta, uint32_t keyFlags, bool altDown) {
  return translator_.wheel(x, y, delta, mouseStateFromKeyFlags(keyFlags, altDown));
}

bool HeadlessWindow::keyDown(uint32_t virtualKey, bool shiftDown) { return translator_.key(true, virtualKey, shiftDown); }

bool HeadlessWindow::keyUp(uint32_t virtualKey, bool shiftDown) { return translator_.key(false, virtualKey, shiftDown); }

void HeadlessWindow::mouseLeave() {
  if (!leaveNoticeRequested_) return;
  // One request pays for one leave; mouseLeft then resets the translator's tracking, so the next
  // move asks again.
  leaveNoticeRequested_ = false;
  translator_.mouseLeft();
}

void HeadlessWindow::cancelCapture() {
  if (!captured_) return;
  captured_ = false;
  translator_.captureChanged();
}

// Needs no check of captured_ as in cancelCapture, because the translator calls it only while
// hasCapture is true.
void HeadlessWindow::releaseCapture() {
  captured_ = false;
  translator_.captureChanged();
}

void HeadlessWindow::resizeScreen(int32_t width, int32_t height) {
  if (width == screen_.width && height == screen_.height) return;
  screen_.setSize(width, height);
  // The fill is stored in the window's own byte order, which writeScreenPng undoes: for argb,
  // {255, 0, 255, 255} becomes {255, 255, 0, 255}.
  graphics::RGBA8 unpainted = toPixelFormat(kUnpainted, pixelFormat_);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) screen_.at(x, y) = unpainted;
  // A resized window is repainted whole.
  invalid_.clear();
  invalidate({0, 0, width, height});
}

bool HeadlessWindow::writeScreenPng(const char* path) const {
  graphics::OwnedImage<graphics::RGBA8> rgba;
  rgba.setSize(screen_.width, screen_.height);
  for (int32_t y = 0; y < rgba.height; ++y)
    for (int32_t x = 0; x < rgba.width; ++x) rgba.at(x, y) = fromPixelFormat(screen_.at(x, y), pixelFormat_);
  size_t length = 0;
  uint8_t* png = tinct::plugins::writePNGToMemory(reinterpret_cast<const uint8_t*>(rgba.pixels), rgba.pitch,
                                                  rgba.width, rgba.height, 4, false, -1, 9, &length);
  if (!png) return false;
  FILE* file = std::fopen(path, "wb");
  bool written = file && std::fwrite(png, 1, length, file) == length;
  // Buffered bytes may be written out only at the close, so a failed close counts as a failed
  // write.
  if (file && std::fclose(file) != 0) written = false;
  std::free(png);
  return written;
}

}  // namespace vexel::window
