#pragma once
// The main menu: the plug-in's name and version, and the entries Presets, Reset UI Size
// and Exit.
#include "tolvar/os/application.h"

namespace tolvar::os {

class AppMainMenu final : public TolvarOSApp {
 public:
  // The title override belongs to the console widget and may change between frames.
  AppMainMenu(ITolvarOSAPI& os, ConsoleArt headerArt, const Text& titleOverride)
      : TolvarOSApp(os), headerArt_(headerArt), titleOverride_(titleOverride) {}
  void run(TextConsole& console, TolvarOSInput input) override;

  int32_t selected() const { return selected_; }

 private:
  int32_t selected_ = 0;
  ConsoleArt headerArt_;
  const Text& titleOverride_;
};

}  // namespace tolvar::os
