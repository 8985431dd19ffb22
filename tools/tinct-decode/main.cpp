// tinct-decode INPUT OUTPUT.png [--flags HEX]: decodes any supported image through
// TinctImage::loadFromMemory and writes it as PNG.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tinct/image.h"
#include "tinct/io.h"
#include "tinct/plugins/png.h"
#include "tool_io.h"

namespace {

const char* const kTypeNames[tinct::PixelType::count] = {
    "l8",   "l16",   "lf32",    "la8",   "la16",    "laf32",  "lap8",    "lap16",   "lapf32",
    "rgb8", "rgb16", "rgbf32",  "rgba8", "rgba16",  "rgbaf32", "rgbap8", "rgbap16", "rgbapf32"};

int usage() {
  std::fprintf(stderr, "usage: tinct-decode INPUT OUTPUT.png [--flags HEX]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tinct;
  std::vector<std::string> paths;
  uint32_t flags = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--flags" && i + 1 < argc) {
      char* end = nullptr;
      flags = uint32_t(std::strtoul(argv[++i], &end, 16));
      if (!end || *end) return usage();
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2) return usage();

  TinctImage image;
  if (!tools::loadImageFile(paths[0], flags, &image)) return 1;
  std::printf("%s %d x %d\n", kTypeNames[image.type], image.width, image.height);

  // PNG holds straight alpha in 8 or 16 bits: premultiplied and float types are converted.
  uint32_t writable = LoadFlags::straightAlpha;
  if (image.type % 3 == 2) writable |= LoadFlags::sixteenBit;
  if (!image.convertTo(applyLoadFlags(image.type, writable), 0)) {
    std::fprintf(stderr, "%s\n", image.errorMessage);
    return 1;
  }
  MemoryStream out;
  out.ownsData = true;
  const bool saved = plugins::savePNG(image, kMemoryStreamCallbacks, &out, 0, 0);
  image.clear();
  const std::vector<uint8_t> file(out.data, out.data + out.size);
  out.release();
  if (!saved || !tools::writeFile(paths[1], file)) {
    std::fprintf(stderr, "cannot write %s\n", paths[1].c_str());
    return 1;
  }
  return 0;
}
