#pragma once
// The boot animation: six frames of character art, then the OS frame, then the main menu.
#include "tolvar/os/application.h"

namespace tolvar::os {

class AppBootSequence final : public TolvarOSApp {
 public:
  AppBootSequence(ITolvarOSAPI& os, ConsoleArt art) : TolvarOSApp(os), art_(art) {}
  void run(TextConsole& console, TolvarOSInput input) override;

 private:
  ConsoleArt art_;
};

}  // namespace tolvar::os
