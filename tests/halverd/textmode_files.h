/*
 * Declares byte arrays and their sizes, defined elsewhere, for two arts and eight golden pictures;
 * a macro builds each picture's two names from its short name and is undefined again at the end.
 */
#pragma once
// Files the console tests carry with them (embedded by cmake/embed-files.cmake).
#include <cstddef>

extern const unsigned char kBootArt[];
extern const size_t kBootArtSize;
extern const unsigned char kMenuHeaderArt[];
extern const size_t kMenuHeaderArtSize;

#define HALVERD_CONSOLE_GOLDEN(name) \
  extern const unsigned char kGolden_##name[]; \
  extern const size_t kGolden_##name##Size;
HALVERD_CONSOLE_GOLDEN(boot0)
HALVERD_CONSOLE_GOLDEN(boot1)
HALVERD_CONSOLE_GOLDEN(boot2)
HALVERD_CONSOLE_GOLDEN(boot3)
HALVERD_CONSOLE_GOLDEN(boot4)
HALVERD_CONSOLE_GOLDEN(boot5)
HALVERD_CONSOLE_GOLDEN(menu_header)
HALVERD_CONSOLE_GOLDEN(glyphs)
#undef HALVERD_CONSOLE_GOLDEN
