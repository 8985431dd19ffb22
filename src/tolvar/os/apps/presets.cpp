#include "tolvar/os/apps/presets.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "vexel/client/client.h"
#include "vexel/client/preset.h"

namespace tolvar::os {

using vexel::client::makeText;
namespace Key = vexel::gui::Key;

namespace {

constexpr int32_t kTextColumn = 2;
constexpr int32_t kFirstRow = 4;       // line j of the view covers rows 4 + 2j and 5 + 2j
constexpr int32_t kHitColumnEnd = 24;  // mouse columns 2 to 24 hit the lines
constexpr int32_t kCurrentColumn = 24;
constexpr int32_t kScrollbarColumn = 30;
constexpr double kLoadFlashSeconds = 0.5;

// What snprintf left in the buffer.
Text formatted(const char* buffer, int written) { return {written < 0 ? 0 : std::strlen(buffer), buffer}; }

}  // namespace

void AppPresets::followSelection() {
  const int32_t m = selected_ < scroll_ ? selected_ : scroll_;
  if (selected_ >= m + kVisibleLines) {
    scroll_ = selected_ - (kVisibleLines - 1);
  } else if (selected_ < scroll_) {
    scroll_ = selected_;
  }
  clampScroll();
}

// Acts on selected_, so a mouse click has to set that first.
void AppPresets::activateLine() {
  if (isBackLine(selected_)) {
    os_.exitApp();
    return;
  }
  const int32_t line = selected_;
  os_.flash(kLoadFlashSeconds);
  // Keeps the live values in the current preset, applies the chosen one, makes it current.
  os_.getClient().presetBank().loadPreset(line - 1);
  if (line - 1 < scroll_) scroll_ = line - 1;
  if (line + 1 >= scroll_ + kVisibleLines) scroll_ = line - 4;
  clampScroll();
}

void AppPresets::run(TextConsole& console, TolvarOSInput input) {
  vexel::client::PresetBank& bank = os_.getClient().presetBank();
  // isBackLine compares against count_, so the count is refreshed before any line is tested.
  count_ = bank.count();
  const int32_t n = count_;
  const int32_t c = bank.currentIndex();
  const int32_t current = c >= 0 && c < n ? c : -1;
  // The list's n + 2 lines scroll until the last six are in view; with four presets or fewer
  // all of them are.
  maxScroll_ = n - 4 > 0 ? n - 4 : 0;
  const int32_t lastLine = n + 1;

  if (selected_ < 0) selected_ = current + 1 > 0 ? current + 1 : 1;
  if (selected_ > lastLine) selected_ = lastLine;
  scroll_ -= input.wheel;
  clampScroll();

  console.top().foreground = 12;
  os_.drawFrame(console, true);
  moveCursor(console, 2, 2);
  char header[64];
  const int headerLength = std::snprintf(header, sizeof header, "<lblue>PRESETS</lblue> <blue>(%d found)</blue>", n);
  cprint(console, formatted(header, headerLength));

  if (input.keyPressed) {
    switch (input.key) {
      case Key::up:
        selected_ = selected_ == 0 ? lastLine : selected_ - 1;
        followSelection();
        break;
      case Key::down:
        selected_ = selected_ == lastLine ? 0 : selected_ + 1;
        followSelection();
        break;
      case Key::left:
        if (isBackLine(selected_)) activateLine();
        break;
      case Key::right:
        if (!isBackLine(selected_)) activateLine();
        break;
      case Key::enter:
        activateLine();
        break;
      default:
        break;
    }
  }

  if ((input.clicked || input.moved) && input.mouseColumn >= kTextColumn && input.mouseColumn <= kHitColumnEnd &&
      input.mouseRow >= kFirstRow && input.mouseRow < kFirstRow + 2 * kVisibleLines) {
    // Two grid rows make one line: with scroll_ 3, mouse row 9 gives 3 + (9 - 4) / 2 = 5.
    const int32_t line = scroll_ + (input.mouseRow - kFirstRow) / 2;
    if (line >= 0 && line <= lastLine) {
      selected_ = line;
      if (input.clicked) {
        activateLine();
        followSelection();
      }
    }
  }

  for (int32_t j = 0; j < kVisibleLines; ++j) {
    const int32_t line = scroll_ + j;
    if (line < 0 || line > lastLine) continue;
    const int32_t row = kFirstRow + 2 * j;
    moveCursor(console, kTextColumn, row);
    console.top().foreground = line == selected_ ? 11 : 3;
    console.top().background = 0;
    if (line == selected_) {
      os_.printArrow(console, input, isBackLine(line));
    } else {
      console.top().style = 0;
      print(console, makeText("  "));
    }
    const bool isCurrent = line == current + 1;
    console.top().background = isCurrent ? 4 : 0;
    console.top().style = 0;
    if (isBackLine(line)) {
      print(console, makeText("Back to Menu"));
    } else {
      // Past the back-line test, line lies in 1 to n, so the index is within the count read this
      // frame.
      print(console, bank.preset(line - 1)->name());
    }
    if (isCurrent) {
      moveCursor(console, kCurrentColumn, row);
      console.top().background = 0;
      console.top().foreground = 4;
      print(console, makeText(" CUR"));
    }
  }

  if (scroll_ < maxScroll_) {
    console.top().foreground = 3;
    console.top().background = 0;
    moveCursor(console, 4, 16);
    print(console, makeText("..."));
  }

  // Lists of five or six presets scroll without a bar. From seven up, n - 4 is at least 3, so the
  // division never meets a zero divisor.
  if (n > kVisibleLines) {
    const ScrollbarResult bar =
        os_.scrollbar(console, input, kScrollbarColumn, 3, 17, float(scroll_) / float(n - 4));
    if (bar.interaction == ScrollbarInteraction::upArrow) scroll_ -= 1;
    if (bar.interaction == ScrollbarInteraction::downArrow) scroll_ += 1;
    // Rounds to the nearest line: with 20 presets, position 0.4 gives floor(6.4 + 0.5) = 6.
    if (bar.interaction == ScrollbarInteraction::track)
      scroll_ = int32_t(std::floor(double(n - 4) * double(bar.position) + 0.5));
    clampScroll();
  }

  char help[128];
  if (isBackLine(selected_)) {
    os_.printHelpLine(console, makeText("<lblue>\xE2\x86\x91</lblue>Up <lblue>\xE2\x86\x93</lblue>Down "
                                        "<lblue>\xE2\x8F\x8E</lblue>Back to menu"));
  } else {
    const int helpLength = std::snprintf(help, sizeof help,
                                         "<lblue>\xE2\x86\x91</lblue>Up <lblue>\xE2\x86\x93</lblue>Down "
                                         "<lblue>\xE2\x8F\x8E</lblue>Load preset %d/%d",
                                         selected_, n);
    os_.printHelpLine(console, formatted(help, helpLength));
  }

  if (input.keyPressed && input.key == Key::escape) os_.exitApp();
}

}  // namespace tolvar::os
