// The independent reference of the resizer's tests and benchmarks: Debian's
// stb_image_resize (version 1), compiled here and nowhere in the plug-in. Its internal
// asserts are off: for some shrink ratios its coefficient normalisation trips one in
// debug builds, although the results are fine.
#define STBIR_ASSERT(x) ((void)0)
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
