#pragma once
// The preset browser: "Back to Menu", every preset of the client's bank, "Back to Menu"
// again; six lines show at a time. Loading a preset keeps the live values in the current
// one first.
#include <algorithm>

#include "tolvar/os/application.h"

namespace tolvar::os {

class AppPresets final : public TolvarOSApp {
 public:
  static constexpr int32_t kVisibleLines = 6;

  explicit AppPresets(ITolvarOSAPI& os) : TolvarOSApp(os) {}
  void run(TextConsole& console, TolvarOSInput input) override;

  int32_t selectedLine() const { return selected_; }
  int32_t scroll() const { return scroll_; }

 private:
  void activateLine();
  void followSelection();
  void clampScroll() { scroll_ = std::min(std::max(scroll_, 0), maxScroll_); }
  bool isBackLine(int32_t line) const { return line == 0 || line == count_ + 1; }

  int32_t selected_ = -1;  // not chosen before the first run
  int32_t scroll_ = 0;     // first visible line
  int32_t count_ = 0;      // this frame's preset count
  int32_t maxScroll_ = 0;
};

}  // namespace tolvar::os
