// tinct-encode sqz: any decodable image to SQZ (grey, YCoCg-R, Oklab or rotation).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sqz_encoder.h"
#include "tinct/codecs/sqz_scan.h"
#include "subcommands.h"
#include "tool_io.h"

namespace tinct::tools {
namespace {

// Gives the position of name in the table, or -1 when it is not there. runSqzCommand casts that
// position straight to the codec's colour mode or scan number, so the name tables must keep the
// order of the codec's constants.
int indexOf(const char* const* names, int count, const std::string& name) {
  for (int i = 0; i < count; ++i)
    if (name == names[i]) return i;
  return -1;
}

}  // namespace

// Usage errors return 2 through badOption; a failed decode, encode or write returns 1. Nothing is
// written to the output path until the whole stream has been encoded.
int runSqzCommand(int argc, char** argv) {
  static constexpr const char* kModes[] = {"grey", "ycocg", "oklab", "rotation"};
  static constexpr const char* kScans[] = {"raster", "tiles", "morton", "curve"};
  // A mode of -1 and a level count of 0 mean that the option was not given; both are settled once
  // the picture is loaded.
  int mode = -1, scan = int(codecs::kSqzScanSerpentineTiles), levels = 0;
  bool chromaDelay = false;
  std::vector<std::string> paths;
  const char* const tool = "tinct-encode sqz";
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    // The branches that take a value read argv[++i] unchecked, so a trailing --mode has to be
    // caught here first.
    if ((arg == "--mode" || arg == "--scan" || arg == "--levels") && i + 1 >= argc) {
      return badOption(tool, arg + " needs a value");
    } else if (arg == "--mode") {
      if ((mode = indexOf(kModes, 4, argv[++i])) < 0) return badOption(tool, "--mode takes grey, ycocg, oklab or rotation");
    } else if (arg == "--scan") {
      if ((scan = indexOf(kScans, 4, argv[++i])) < 0) return badOption(tool, "--scan takes raster, tiles, morton or curve");
    } else if (arg == "--levels") {
      // atoi gives 0 for text that is not a number, so "--levels abc" fails the range check too. A
      // value within the range can still be too high for a small picture; the encoder decides that
      // later.
      levels = std::atoi(argv[++i]);
      if (levels < 1 || levels > codecs::kSqzMaxLevels)
        return badOption(tool, "--levels takes 1 to " + std::to_string(codecs::kSqzMaxLevels));
    } else if (arg == "--chroma-delay") {
      chromaDelay = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is taken as a path, because only longer arguments count as options.
      return badOption(tool, "unknown option " + arg);
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2) return badOption(tool, "needs an input and an output");

  // Without --mode, grey pictures stay grey and colour ones take the lossless YCoCg-R.
  uint32_t flags = LoadFlags::noAlpha | LoadFlags::straightAlpha | LoadFlags::eightBit |
                   LayoutConstraints::topDown | LayoutConstraints::gapless;
  if (mode == int(codecs::kSqzGrey)) flags |= LoadFlags::greyscale;
  if (mode > int(codecs::kSqzGrey)) flags |= LoadFlags::rgb;
  TinctImage image;
  // A first decode with its alpha, only to say that SQZ drops it; the second delivers
  // exactly what the encoder reads.
  if (!loadImageFile(paths[0], flags & ~uint32_t(LoadFlags::noAlpha), &image)) return 1;
  const int32_t loadedChannels = pixelTypeChannels(image.type);
  if (loadedChannels == 2 || loadedChannels == 4)
    std::fprintf(stderr, "tinct-encode: warning: SQZ has no alpha channel; the alpha of %s is dropped\n",
                 paths[0].c_str());
  if (!loadImageFile(paths[0], flags, &image)) return 1;
  // With no mode chosen, neither greyscale nor rgb was requested above, so the channel count of
  // the decoded picture decides.
  if (mode < 0) mode = pixelTypeChannels(image.type) == 1 ? int(codecs::kSqzGrey) : int(codecs::kSqzYCoCgR);
  if (mode == int(codecs::kSqzOklab) || mode == int(codecs::kSqzRotation))
    std::fprintf(stderr, "tinct-encode: warning: --mode %s is lossy (pixels may change by a few steps); grey and "
                 "ycocg are lossless\n", kModes[mode]);

  // Copied before image.clear(), since the error text further down still needs the size.
  const uint64_t width = uint64_t(image.width), height = uint64_t(image.height);
  encode::SqzEncodeOptions options;
  options.colourMode = uint32_t(mode);
  options.scanOrder = uint32_t(scan);
  options.levels = levels > 0 ? uint32_t(levels) : uint32_t(codecs::sqzMaxLevels(width, height));
  options.chromaDelay = chromaDelay;
  vexel::Vec<uint8_t> stream;
  const int result = encode::encodeSQZ(image.data, width, height, uint64_t(image.pitch), options, stream);
  image.clear();
  if (result != encode::kSqzEncoded) {
    // Mode and scan are already limited to the name tables, so the text speaks only of size and
    // levels.
    if (result == encode::kSqzBadOptions) {
      const unsigned allowed = unsigned(codecs::sqzMaxLevels(width, height));
      std::fprintf(stderr, "SQZ needs 8 to 65535 pixels a side; this size allows at most %u level%s\n",
                   allowed, allowed == 1 ? "" : "s");
    } else {
      std::fprintf(stderr, "a wavelet coefficient needs more than 15 bits\n");
    }
    return 1;
  }
  if (!writeFile(paths[1], std::vector<uint8_t>(stream.begin(), stream.end()))) {
    std::fprintf(stderr, "cannot write %s\n", paths[1].c_str());
    return 1;
  }
  return 0;
}

}  // namespace tinct::tools
