#pragma once
// The console operating system: a stack of applications of which the top one draws the
// whole grid on every frame, the input record built from the widget's events, the clocks,
// the flash, the colour theme and the services the applications draw with. It has no lock
// of its own: the console widget serialises every call.
#include <cstdint>

#include "tolvar/os/application.h"

namespace tolvar::os {

class AppBootSequence;
class AppMainMenu;
class AppPresets;

inline constexpr int32_t kThemeCount = 15;
inline constexpr int32_t kMaxAppDepth = 32;

// 15 themes of 16 colours as 0xRRGGBBAA, indexed by theme * 16 + palette index. Entry 0 of
// every theme is transparent: the frame sets its alpha.
extern const uint32_t consoleThemePalettes[kThemeCount * halverd::kPaletteSize];
halverd::RGBA8 themeColour(int32_t theme, int32_t index);

// The console widget's settings that the OS reads on every frame.
struct ConsoleLook {
  int32_t themeIndex = 7;          // kept within 0 .. kThemeCount - 1 when read
  Text titleOverride{0, ""};       // empty: the plug-in's name
  int32_t frameForeground = 15;
  int32_t frameBackground = 0;
  // Top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
  uint32_t frameChars[8] = {0x259B, 0x2580, 0x259C, 0x258C, 0x2590, 0x2599, 0x2584, 0x259F};
};

class TolvarOSLogic final : public ITolvarOSAPI {
 public:
  // A null context leaves out what needs the editor (resetting its size).
  TolvarOSLogic(vexel::gui::IUIContext* context, vexel::client::Client& client, const ConsoleLook& look,
                ConsoleArt bootArt, ConsoleArt menuHeaderArt);
  TolvarOSLogic(const TolvarOSLogic&) = delete;
  TolvarOSLogic& operator=(const TolvarOSLogic&) = delete;
  ~TolvarOSLogic();

  // Each event runs a frame with it and one without, so that an application the event
  // started or returned to draws itself at once.
  void onKey(TextConsole& console, int32_t key, int32_t column, int32_t row);
  void onMouseExit(TextConsole& console);
  void onMouseMove(TextConsole& console, int32_t column, int32_t row);
  void onMouseWheel(TextConsole& console, int32_t steps, int32_t column, int32_t row);
  bool onMouseClick(TextConsole& console, int32_t column, int32_t row);
  void runIdleFrame(TextConsole& console);
  void animate(TextConsole& console, double dt, int32_t column, int32_t row);
  void runFrame(TextConsole& console, const TolvarOSInput& input);

  vexel::gui::IUIContext* getUIContext() override { return context_; }
  vexel::client::Client& getClient() override { return client_; }
  void printHelpLine(TextConsole& console, Text markup) override;
  void drawFrame(TextConsole& console, bool withRule) override;
  void printArrow(TextConsole& console, const TolvarOSInput& input, bool back) override;
  int32_t menu(TextConsole& console, const TolvarOSInput& input, int32_t& selected, int32_t x, int32_t y,
               int32_t itemCount, const Text* items, const Text* helps) override;
  ScrollbarResult scrollbar(TextConsole& console, const TolvarOSInput& input, int32_t x, int32_t top, int32_t bottom,
                            float position) override;
  void flash(double seconds) override { flashCountdown_ += seconds; }
  void launchApp(int32_t id) override;
  void replaceApp(int32_t id) override;
  void exitApp() override;
  void closeConsole() override { closeRequested = true; }

  // The widget opens and closes the console through these.
  bool active = false;
  bool closeRequested = false;

  double appTime() const { return appTime_; }
  double idleTime() const { return idleTime_; }
  double flashCountdown() const { return flashCountdown_; }
  int32_t depth() const { return depth_; }
  int32_t topApp() const { return stack_[depth_ - 1]; }
  AppMainMenu& mainMenu() { return *mainMenu_; }
  AppPresets& presets() { return *presets_; }

 private:
  // The current times and flag at a mouse cell, without any input.
  TolvarOSInput frameInput(int32_t column = -1, int32_t row = -1) const;
  void eventFrames(TextConsole& console, TolvarOSInput input);
  TolvarOSApp& app(int32_t id);
  void loadPalette(TextConsole& console);

  double appTime_ = 0.0;
  double idleTime_ = 0.0;
  vexel::client::Client& client_;
  vexel::gui::IUIContext* context_;
  const ConsoleLook& look_;
  double flashCountdown_ = 0.0;
  int32_t stack_[kMaxAppDepth] = {AppId::boot};
  int32_t depth_ = 1;
  AppBootSequence* boot_;
  AppPresets* presets_;
  AppMainMenu* mainMenu_;
};

}  // namespace tolvar::os
