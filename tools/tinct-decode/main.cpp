// tinct-decode INPUT OUTPUT.png [--flags HEX]: decodes any supported image through
// TinctImage::loadFromMemory and writes it as PNG.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "halverd/version.h"
#include "tinct/image.h"
#include "tinct/io.h"
#include "tinct/plugins/png.h"
#include "tool_io.h"

namespace {

// Indexed by image.type, so the order must match the PixelType values. The names come in threes,
// 8-bit, 16-bit and float for one channel layout, the same grouping that the test on type % 3 in
// run relies on.
const char* const kTypeNames[tinct::PixelType::count] = {
    "l8",   "l16",   "lf32",    "la8",   "la16",    "laf32",  "lap8",    "lap16",   "lapf32",
    "rgb8", "rgb16", "rgbf32",  "rgba8", "rgba16",  "rgbaf32", "rgbap8", "rgbap16", "rgbapf32"};

const char* const kUsage =
    "usage: tinct-decode INPUT OUTPUT.png [--flags HEX]\n"
    "       tinct-decode --help | --version\n"
    "Decodes INPUT (PNG, JPEG, QOI, QOIX or SQZ) with the load flags HEX and writes it as PNG.\n";

// Returns 2 so that run can pass wrong usage straight on as the exit code; failures while loading,
// converting or writing give 1.
int usage(const std::string& why) {
  std::fprintf(stderr, "tinct-decode: %s\n%s", why.c_str(), kUsage);
  return 2;
}

int run(int argc, char** argv) {
  using namespace tinct;
  std::vector<std::string> paths;
  uint32_t flags = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      return std::fputs(kUsage, stdout), 0;
    } else if (arg == "--version") {
      return std::printf("tinct-decode %s\n", HALVERD_VERSION), 0;
    } else if (arg == "--flags") {
      if (i + 1 >= argc) return usage("--flags needs a value");
      char* end = nullptr;
      flags = uint32_t(std::strtoul(argv[++i], &end, 16));
      // end == argv[i] means that no digit was read, and a non-zero *end means text was left over,
      // so "1G" is refused. Base 16 also accepts a leading 0x.
      if (end == argv[i] || *end) return usage("--flags takes a hexadecimal number, not '" + std::string(argv[i]) + "'");
    } else if (arg.size() > 1 && arg[0] == '-') {
      // The size test lets a lone "-" through as a path.
      return usage("unknown option " + arg);
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2) return usage("needs an input and an output");

  TinctImage image;
  if (!tools::loadImageFile(paths[0], flags, &image)) return 1;
  std::printf("%s %d x %d\n", kTypeNames[image.type], image.width, image.height);

  // PNG holds straight alpha in 8 or 16 bits: premultiplied and float types are converted.
  uint32_t writable = LoadFlags::straightAlpha;
  // The third type of a group is float: rgbaf32 has index 14, and 14 % 3 = 2. Such an image is
  // written with 16 bits, while the 8- and 16-bit types get no depth flag.
  if (image.type % 3 == 2) writable |= LoadFlags::sixteenBit;
  if (!image.convertTo(applyLoadFlags(image.type, writable), 0)) {
    std::fprintf(stderr, "%s\n", image.errorMessage);
    return 1;
  }
  MemoryStream out;
  out.ownsData = true;
  const bool saved = plugins::savePNG(image, kMemoryStreamCallbacks, &out, 0, 0);
  image.clear();
  // The bytes must be copied before release() gives up the stream's buffer. saved is tested after
  // the clean-up, so a failed save releases the image and the stream too.
  const std::vector<uint8_t> file(out.data, out.data + out.size);
  out.release();
  if (!saved || !tools::writeFile(paths[1], file)) {
    std::fprintf(stderr, "cannot write %s\n", paths[1].c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Allocations in run, such as those of its strings and vectors, can throw; here that becomes a
  // message and exit code 1.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "tinct-decode: out of memory\n");
    return 1;
  }
}
