#pragma once
// The console OS on a bare grid, and the grid as text, for tests that need no window.
#include <gtest/gtest.h>

#include <string>

#include "halverd/main.h"
#include "halverd/textmode.h"
#include "tolvar/os/console_art.h"
#include "tolvar/os/console_os.h"

namespace tolvar::os::testkit {

inline void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// One row's characters; cells the art leaves empty read as spaces.
inline std::string rowText(const halverd::TextConsole& console, int32_t row) {
  std::string out;
  for (int32_t x = 0; x < console.columns(); ++x) appendUtf8(out, console.cell(x, row).codePoint);
  return out;
}

inline std::string gridText(const halverd::TextConsole& console) {
  std::string out;
  for (int32_t y = 0; y < console.rows(); ++y) out += rowText(console, y) + "\n";
  return out;
}

// Columns [from, from + count) of a row.
inline std::string textAt(const halverd::TextConsole& console, int32_t column, int32_t row, int32_t count) {
  std::string out;
  for (int32_t x = column; x < column + count && x < console.columns(); ++x)
    appendUtf8(out, console.cell(x, row).codePoint);
  return out;
}

inline uint8_t foregroundAt(const halverd::TextConsole& console, int32_t column, int32_t row) {
  return console.cell(column, row).colours & 15;
}
inline uint8_t backgroundAt(const halverd::TextConsole& console, int32_t column, int32_t row) {
  return console.cell(column, row).colours >> 4;
}

// Tests over the plug-in's own client and its factory bank.
class WithHalverdClient : public ::testing::Test {
 protected:
  WithHalverdClient() : client(vexel::client::createClient<halverd::HalverdClient>()) {}
  ~WithHalverdClient() override { vexel::destroyObject(client); }

  halverd::HalverdClient* client;
};

// A 32 x 20 grid with the OS of a client, open, as the widget sets them up.
struct OSRig {
  explicit OSRig(vexel::client::Client& client, vexel::gui::IUIContext* context = nullptr)
      : os(context, client, look, consoleBootArt(), consoleMenuHeaderArt()) {
    console.setSize(32, 20);
    halverd::TextConsoleOptions o;
    o.blinkPeriodMs = 1000.0;
    console.setOptions(o);
    os.active = true;
    os.runIdleFrame(console);
  }
  void key(int32_t k) { os.onKey(console, k, -1, -1); }
  void tick(double dt = 0.015) { os.animate(console, dt, -1, -1); }
  // Runs the boot sequence to the main menu.
  void boot() {
    for (int i = 0; i < 100 && os.topApp() == AppId::boot; ++i) tick();
    tick();
  }
  std::string row(int32_t r) const { return rowText(console, r); }

  halverd::TextConsole console;
  ConsoleLook look;
  TolvarOSLogic os;
};

}  // namespace tolvar::os::testkit
