// tinct-encode qoix: any decodable image to QOIX, 8- or 10-bit, 1 to 4 channels.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qoix_encoder.h"
#include "subcommands.h"
#include "tool_io.h"

namespace tinct::tools {

int runQoixCommand(int argc, char** argv) {
  int depth = 8, channels = 0;
  bool lz4 = false;
  std::vector<std::string> paths;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    // Tested before the two options themselves, so the branches below can read argv[++i] without
    // another bounds check.
    if ((arg == "--depth" || arg == "--channels") && i + 1 >= argc) {
      return badOption("tinct-encode qoix", arg + " needs a value");
    } else if (arg == "--depth") {
      depth = std::atoi(argv[++i]);
      // atoi gives 0 for text that is not a number, which this test refuses along with other
      // depths.
      if (depth != 8 && depth != 10) return badOption("tinct-encode qoix", "--depth takes 8 or 10");
    } else if (arg == "--channels") {
      channels = std::atoi(argv[++i]);
      if (channels < 0 || channels > 4) return badOption("tinct-encode qoix", "--channels takes 0 (as the input) to 4");
    } else if (arg == "--lz4") {
      lz4 = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return badOption("tinct-encode qoix", "unknown option " + arg);
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2) return badOption("tinct-encode qoix", "needs an input and an output");

  // Indexed by the requested channel count. Entry 0 adds no constraint, which leaves the channel
  // layout to the input.
  static constexpr uint32_t kChannelFlags[5] = {
      0, LoadFlags::greyscale | LoadFlags::noAlpha, LoadFlags::greyscale | LoadFlags::alpha,
      LoadFlags::rgb | LoadFlags::noAlpha, LoadFlags::rgb | LoadFlags::alpha};
  // The encoder finds a sample at (y * width + x) * channels with no row stride, so the rows must
  // lie top down and without gaps. The depth flag must also agree with the element type read
  // below, one byte or two.
  const uint32_t flags = kChannelFlags[channels] | LoadFlags::straightAlpha |
                         (depth == 8 ? LoadFlags::eightBit : LoadFlags::sixteenBit) |
                         LayoutConstraints::topDown | LayoutConstraints::gapless;
  TinctImage image;
  if (!loadImageFile(paths[0], flags, &image)) return 1;

  encode::QoixOptions options;
  // Taken from the loaded image and not from the option, which may be 0.
  options.channels = pixelTypeChannels(image.type);
  options.bitDepth = depth;
  options.alphaMode = options.channels == 2 || options.channels == 4 ? 1 : 0;
  options.lz4 = lz4;
  options.pixelAspectRatio = image.pixelAspectRatio;
  options.dpi = image.dpi;
  std::vector<uint8_t> file;
  if (depth == 8) {
    file = encode::encodeQoix(image.data, uint32_t(image.width), uint32_t(image.height), options);
  } else {
    // The 16-bit samples' top 10 bits.
    const size_t count = size_t(image.width) * size_t(image.height) * size_t(options.channels);
    // The copy leaves the image untouched and relies on two bytes per sample. Shifting by 6 maps
    // 65535 to 1023 and 32768 to 512, the 0..1023 range that the 10-bit encoder expects.
    std::vector<uint16_t> samples(count);
    std::memcpy(samples.data(), image.data, count * 2);
    for (uint16_t& s : samples) s = uint16_t(s >> 6);
    file = encode::encodeQoix(samples.data(), uint32_t(image.width), uint32_t(image.height), options);
  }
  image.clear();
  // encodeQoix reports refused options or failed compression as an empty vector, so no file is
  // written in that case.
  if (file.empty() || !writeFile(paths[1], file)) {
    std::fprintf(stderr, "cannot write %s\n", paths[1].c_str());
    return 1;
  }
  return 0;
}

}  // namespace tinct::tools
