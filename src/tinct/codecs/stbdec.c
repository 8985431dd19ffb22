// The one translation unit that holds the stb implementations the library uses: the PNG
// reader of stb_image and the row filter of stb_image_write (the PNG writer compresses
// with zlib itself). Failure strings are off, so that decoding on several threads at once
// writes no shared state.
#include "tinct/codecs/stbdec.h"

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>


void tinctFilterPngRow(unsigned char* pixels, int strideBytes, int width, int height, int y,
                       int bytesPerPixel, int filterType, signed char* out) {
  stbiw__encode_png_line(pixels, strideBytes, width, height, y, bytesPerPixel, filterType, out);
}
