#pragma once
// stb_image (PNG only) and stb_image_write's PNG row filter, compiled in stbdec.c.
#include <stb_image.h>

#ifdef __cplusplus
extern "C" {
#endif

// Filters row y of an image with one of the five PNG filter types (the first row
// filtered as if a zero row preceded it) into width x bytesPerPixel bytes.
void tinctFilterPngRow(unsigned char* pixels, int strideBytes, int width, int height, int y,
                       int bytesPerPixel, int filterType, signed char* out);

#ifdef __cplusplus
}
#endif
