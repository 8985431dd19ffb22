/*
 * Pairs each embedded byte array of console art with its generated size and hands the two out
 * together as a ConsoleArt value.
 */
#include "tolvar/os/console_art.h"

// Generated from assets/console by cmake/embed-files.cmake.
extern const unsigned char kConsoleBootArt[];
extern const size_t kConsoleBootArtSize;
extern const unsigned char kConsoleMenuHeaderArt[];
extern const size_t kConsoleMenuHeaderArtSize;

namespace tolvar::os {

ConsoleArt consoleBootArt() { return {kConsoleBootArt, kConsoleBootArtSize}; }
ConsoleArt consoleMenuHeaderArt() { return {kConsoleMenuHeaderArt, kConsoleMenuHeaderArtSize}; }

}  // namespace tolvar::os
