#include "tolvar/os/apps/boot.h"

#include <cmath>

namespace tolvar::os {

namespace {

constexpr double kSpeed = 1.7;         // animation units per second of app time
constexpr int32_t kArtFrames = 6;      // one art layer per frame
constexpr double kFrameFromT = 1.5;    // the OS frame replaces the art's border
constexpr double kMenuFromT = 2.0;     // the main menu takes over

}  // namespace

void AppBootSequence::run(TextConsole& console, TolvarOSInput input) {
  const double t = input.appTime * kSpeed;
  const double frame = std::floor(kArtFrames * t);
  const int32_t layer = frame < 0.0 ? 0 : frame > kArtFrames - 1 ? kArtFrames - 1 : int32_t(frame);
  console.top().background = 0;
  console.printXP(art_.data, art_.size, 1 << layer);
  moveCursor(console, 9, 14);
  cprint(console, vexel::client::makeText("<yellow>TOLVAR OS v0.2</yellow>"));
  if (input.clicked || t > kMenuFromT || (input.keyPressed && input.key == vexel::gui::Key::escape))
    os_.replaceApp(AppId::mainMenu);
  if (t > kFrameFromT) os_.drawFrame(console, false);
}

}  // namespace tolvar::os
