// tinct-encode SUBCOMMAND ...: writes images in the library's own formats.
#include <cstdio>
#include <cstring>

#include "subcommands.h"

namespace {

using tinct::tools::Subcommand;

constexpr Subcommand kSubcommands[] = {
    {"qoix", "qoix [--depth 8|10] [--channels N] [--lz4] INPUT.png OUTPUT.qoix",
     tinct::tools::runQoixCommand},
    {"sqz", "sqz [--mode grey|ycocg|oklab|rotation] [--levels N] [--scan raster|tiles|morton|curve] "
            "[--chroma-delay] INPUT.png OUTPUT.sqz",
     tinct::tools::runSqzCommand},
};

int usage() {
  std::fprintf(stderr, "usage:\n");
  for (const Subcommand& s : kSubcommands) std::fprintf(stderr, "  tinct-encode %s\n", s.usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  for (const Subcommand& s : kSubcommands) {
    if (std::strcmp(argv[1], s.name) == 0) {
      const int result = s.run(argc - 2, argv + 2);
      if (result == 2) std::fprintf(stderr, "usage: tinct-encode %s\n", s.usage);
      return result;
    }
  }
  return usage();
}
