#pragma once
// The console operating system's applications and the services they run on. An
// application draws the whole grid on every frame from the frame's input record.
#include <cstddef>
#include <cstdint>

#include "halverd/textmode.h"
#include "vexel/client/text.h"
#include "vexel/gui/element.h"

namespace vexel::client {
class Client;
}
namespace vexel::gui {
class IUIContext;
}

namespace tolvar::os {

using halverd::TextConsole;
using vexel::client::Text;

namespace AppId {
enum : int32_t { boot = 0, mainMenu = 1, presets = 2, count = 3 };
}  // namespace AppId

// What one frame carries; copied by value into every application call.
struct TolvarOSInput {
  bool keyPressed = false;
  int32_t key = vexel::gui::Key::unsupported;
  bool clicked = false;
  bool moved = false;
  int32_t mouseColumn = -1;  // -1, -1: the mouse is not over the grid
  int32_t mouseRow = -1;
  int32_t wheel = 0;       // vertical wheel steps
  double appTime = 0.0;    // seconds the top application has run while the console was open
  double idleTime = 0.0;   // seconds since the last key, click, move or wheel input
  bool active = false;     // the console is open
};

namespace ScrollbarInteraction {
enum : int32_t { none = 0, upArrow = 1, downArrow = 2, track = 3 };
}  // namespace ScrollbarInteraction

struct ScrollbarResult {
  int32_t interaction;
  float position;  // the clicked track position in [0, 1] for a track click, NaN otherwise
};

// Gzip-framed .xp character art.
struct ConsoleArt {
  const uint8_t* data;
  size_t size;
};

class ITolvarOSAPI {
 public:
  virtual void launchApp(int32_t id) = 0;
  virtual void replaceApp(int32_t id) = 0;
  virtual void exitApp() = 0;
  // Asks the console widget to close after the current event.
  virtual void closeConsole() = 0;
  virtual vexel::gui::IUIContext* getUIContext() = 0;
  virtual vexel::client::Client& getClient() = 0;
  virtual void printHelpLine(TextConsole& console, Text markup) = 0;
  virtual void drawFrame(TextConsole& console, bool withRule) = 0;
  virtual void printArrow(TextConsole& console, const TolvarOSInput& input, bool back) = 0;
  // Returns the chosen item or -1; `selected` follows keys and the mouse.
  virtual int32_t menu(TextConsole& console, const TolvarOSInput& input, int32_t& selected, int32_t x, int32_t y,
                       int32_t itemCount, const Text* items, const Text* helps) = 0;
  virtual ScrollbarResult scrollbar(TextConsole& console, const TolvarOSInput& input, int32_t x, int32_t top,
                                    int32_t bottom, float position) = 0;
  virtual void flash(double seconds) = 0;

 protected:
  ~ITolvarOSAPI() = default;
};

class TolvarOSApp {
 public:
  explicit TolvarOSApp(ITolvarOSAPI& os) : os_(os) {}
  TolvarOSApp(const TolvarOSApp&) = delete;
  TolvarOSApp& operator=(const TolvarOSApp&) = delete;
  virtual ~TolvarOSApp() = default;

  virtual void run(TextConsole& console, TolvarOSInput input) = 0;

 protected:
  ITolvarOSAPI& os_;
};

// Moves the cursor, changing only the coordinates that lie inside the grid.
inline void moveCursor(TextConsole& console, int32_t column, int32_t row) {
  if (column >= 0 && column < console.columns()) console.top().column = column;
  if (row >= 0 && row < console.rows()) console.top().row = row;
}

inline void print(TextConsole& console, Text text) { console.print(text.chars, text.length); }
inline void cprint(TextConsole& console, Text text) { console.cprint(text.chars, text.length); }

}  // namespace tolvar::os
