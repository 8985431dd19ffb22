// The one translation unit that holds stb_truetype, the font rasteriser behind
// vexel/graphics/font. It keeps no state of its own: everything lives in the caller's
// font record, which its owner's lock guards.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
