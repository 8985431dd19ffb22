// The drawing services of the console OS: help line, frame, arrows, menus and scrollbars.
#include <cmath>
#include <cstring>
#include <string>

#include "tolvar/os/console_os.h"

namespace tolvar::os {

using vexel::client::makeText;
namespace Key = vexel::gui::Key;

namespace {

constexpr int32_t kHelpColumn = 2;
constexpr int32_t kHelpRow = 18;
constexpr int32_t kRuleRow = 17;
// Clickable width of a menu item in cells, counted from the arrow column and independent of the
// text's length.
constexpr int32_t kMenuHitWidth = 23;
constexpr uint8_t kSelectedColour = 11;
constexpr uint8_t kItemColour = 3;
constexpr uint8_t kHoveredColour = 11;
constexpr uint8_t kIdleColour = 15;
constexpr uint8_t kTrackColour = 8;
constexpr char kBackMark[] = "\xE2\x86\x90";  // a "←" at the start of an item's text makes it a back item

// Colours and style drawn inside it are undone at its end; the cursor stays where the
// drawing left it, as when an inner style is popped.
class StyleScope {
 public:
  explicit StyleScope(TextConsole& console) : console_(console), saved_(console.top()) {}
  ~StyleScope() {
    halverd::TextStyle& top = console_.top();
    top.background = saved_.background;
    top.foreground = saved_.foreground;
    top.style = saved_.style;
  }

 private:
  TextConsole& console_;
  halverd::TextStyle saved_;
};

void printCodePoint(TextConsole& console, int32_t column, int32_t row, const char* utf8, uint8_t colour) {
  moveCursor(console, column, row);
  console.top().foreground = colour;
  console.print(utf8, std::char_traits<char>::length(utf8));
}

}  // namespace

// Empty help leaves the row and the current colours as they are. Otherwise the help colours stay
// set afterwards, since nothing here restores them.
void TolvarOSLogic::printHelpLine(TextConsole& console, Text markup) {
  if (markup.length == 0) return;
  console.top().foreground = 4;
  console.top().background = 0;
  moveCursor(console, kHelpColumn, kHelpRow);
  cprint(console, markup);
}

void TolvarOSLogic::drawFrame(TextConsole& console, bool withRule) {
  // The mask folds any setting into the 16 palette entries, so 17 becomes 1.
  console.top().foreground = uint8_t(look_.frameForeground & 15);
  console.top().background = uint8_t(look_.frameBackground & 15);
  console.box(0, 0, console.columns(), console.rows(), look_.frameChars);
  if (!withRule) return;
  moveCursor(console, 1, kRuleRow);
  // Starts at column 1 and stops one short of the right edge, so the frame's side cells survive:
  // 40 columns get 38 dashes. The 3 is the UTF-8 byte length of one dash.
  for (int32_t i = 0; i < console.columns() - 2; ++i) console.print("\xE2\x94\x80", 3);  // U+2500
}

void TolvarOSLogic::printArrow(TextConsole& console, const TolvarOSInput& input, bool back) {
  // The arrow blinks once the user has been idle for a second.
  console.top().style = input.idleTime > 1.0 && input.active ? halverd::TextStyleBits::blink : 0;
  print(console, back ? makeText("\xE2\x86\x90 ") : makeText("\xE2\x86\x92 "));
  console.top().style = 0;
}

// Returns the index of the item activated in this frame, or -1. The caller owns the selection and
// passes it back on each frame. A click returns before anything is drawn; the second frame of the
// event draws the menu, or whatever the choice started.
int32_t TolvarOSLogic::menu(TextConsole& console, const TolvarOSInput& input, int32_t& selected, int32_t x, int32_t y,
                            int32_t itemCount, const Text* items, const Text* helps) {
  const int32_t n = itemCount;
  if (n <= 0) return -1;
  // The caller's value may not fit the current item count, and it indexes items and helps below.
  selected = selected < 0 ? 0 : selected >= n ? n - 1 : selected;
  if (input.keyPressed) {
    // Adding n - 1 rather than subtracting 1 keeps the remainder non-negative: from 0 of 5 items
    // it wraps to 4.
    if (input.key == Key::up) selected = (selected + n - 1) % n;
    if (input.key == Key::down) selected = (selected + 1) % n;
  }
  // Key events carry the mouse cell too, so the position counts only on a click or move; otherwise
  // a resting mouse would undo each arrow key.
  if ((input.clicked || input.moved) && input.mouseColumn >= x && input.mouseColumn < x + kMenuHitWidth &&
      input.mouseRow >= y) {
    // Items sit two rows apart and the blank row below belongs to its item: with y at 4, rows 6
    // and 7 both give item 1.
    const int32_t j = (input.mouseRow - y) / 2;
    if (j < n) {
      selected = j;
      if (input.clicked) return j;
    }
  }

  const auto isBack = [&](int32_t j) {
    return items[j].length >= 3 && std::memcmp(items[j].chars, kBackMark, 3) == 0;
  };
  {
    StyleScope scope(console);
    for (int32_t j = 0; j < n; ++j) {
      moveCursor(console, x, y + 2 * j);
      Text text = items[j];
      // The mark's three bytes are dropped from the text because printArrow draws the arrow itself
      // when the item is selected.
      if (isBack(j)) text = {text.length - 3, text.chars + 3};
      console.top().foreground = j == selected ? kSelectedColour : kItemColour;
      if (j == selected) {
        printArrow(console, input, isBack(j));
      } else {
        console.top().style = 0;
        // Two blanks take the place of the arrow and its space, so the text does not shift when
        // the selection moves.
        print(console, makeText("  "));
      }
      console.top().background = 0;
      print(console, text);
    }
  }
  // helps needs an entry for each item, as both arrays share the index. This runs after the scope
  // has ended because the help line sets its own colours.
  printHelpLine(console, helps[selected]);

  if (!input.keyPressed) return -1;
  if (input.key == Key::enter) return selected;
  // The arrow key has to match the direction the item points in: right enters a normal item, left
  // takes a back item. Enter works for both.
  if ((input.key == Key::right && !isBack(selected)) || (input.key == Key::left && isBack(selected))) return selected;
  return -1;
}

// Draws the bar and reports what was clicked; moving the content is left to the caller. The bottom
// row is exclusive: top 2 and bottom 12 put the arrows on rows 2 and 11 and the track on rows 3 to
// 10. The returned position is NaN unless the track was clicked.
ScrollbarResult TolvarOSLogic::scrollbar(TextConsole& console, const TolvarOSInput& input, int32_t x, int32_t top,
                                         int32_t bottom, float position) {
  const int32_t h = bottom - top;
  const int32_t upRow = top, downRow = bottom - 1, trackTop = top + 1, trackBottom = bottom - 2;
  const auto inTrack = [&](int32_t row) { return row >= trackTop && row <= trackBottom; };
  uint8_t upColour = kIdleColour, downColour = kIdleColour, thumbColour = kIdleColour;
  ScrollbarResult result{ScrollbarInteraction::none, std::nanf("")};
  if (input.mouseColumn == x) {
    const int32_t m = input.mouseRow;
    // Hovering and a click on the up arrow share this branch, so a click here can only mean the up
    // arrow.
    if (!input.clicked || m == upRow) {
      if (m == upRow) upColour = kHoveredColour;
      if (m == downRow) downColour = kHoveredColour;
      if (inTrack(m)) thumbColour = kHoveredColour;
      if (input.clicked) result.interaction = ScrollbarInteraction::upArrow;
    } else if (m == downRow) {
      result.interaction = ScrollbarInteraction::downArrow;
      downColour = kHoveredColour;
    } else if (inTrack(m)) {
      result.interaction = ScrollbarInteraction::track;
      thumbColour = kHoveredColour;
      // A one-row track has only its top position.
      const int32_t span = trackBottom - trackTop;
      // On a track from row 3 to row 10, a click on row 3 gives 0 and one on row 10 gives 7/7, or
      // 1.
      result.position = span > 0 ? float(m - trackTop) / float(span) : 0.0f;
    }
  }

  StyleScope scope(console);
  console.top().background = 0;
  if (h > 1) {
    printCodePoint(console, x, upRow, "\xE2\x96\xB2", upColour);      // U+25B2
    printCodePoint(console, x, downRow, "\xE2\x96\xBC", downColour);  // U+25BC
  }
  if (h >= 3) {
    for (int32_t row = trackTop; row <= trackBottom; ++row)
      printCodePoint(console, x, row, "\xE2\x96\x91", kTrackColour);  // U+2591
  }
  // NaN-safe: a NaN position shows the thumb at the top.
  const float p = position > 0.0f ? (position < 1.0f ? position : 1.0f) : 0.0f;
  // h - 3 is the distance between the first and last track rows, and adding 0.5 before floor
  // rounds to the nearest row. With a track on rows 3 to 10, position 0.5 gives 3.5 + 3 + 0.5, so
  // row 7.
  const int32_t thumbRow = int32_t(std::floor(p * float(h - 3) + float(trackTop) + 0.5f));
  printCodePoint(console, x, thumbRow, "\xE2\x96\xA0", thumbColour);  // U+25A0
  return result;
}

}  // namespace tolvar::os
