// tinct-encode SUBCOMMAND ...: writes images in the library's own formats.
#include <cstdio>
#include <cstring>
#include <new>

#include "halverd/version.h"
#include "subcommands.h"

namespace {

using tinct::tools::Subcommand;

// One row is enough to add a subcommand: name is matched against argv[1], and usage serves both
// the full help and the hint after wrong arguments.
constexpr Subcommand kSubcommands[] = {
    {"qoix", "qoix [--depth 8|10] [--channels N] [--lz4] INPUT.png OUTPUT.qoix",
     tinct::tools::runQoixCommand},
    {"sqz", "sqz [--mode grey|ycocg|oklab|rotation] [--levels N] [--scan raster|tiles|morton|curve] "
            "[--chroma-delay] INPUT.png OUTPUT.sqz",
     tinct::tools::runSqzCommand},
};

// The caller picks the stream: stdout when help was asked for, stderr when it follows an error.
void printUsage(FILE* to) {
  std::fprintf(to, "usage:\n");
  for (const Subcommand& s : kSubcommands) std::fprintf(to, "  tinct-encode %s\n", s.usage);
  std::fprintf(to, "  tinct-encode --help | --version\n"
                   "SQZ has no alpha channel (an input's alpha is dropped); its grey and ycocg modes are\n"
                   "lossless, oklab and rotation lossy.\n");
}

int run(int argc, char** argv) {
  // Help and version count only as the sole argument; with more arguments they go to the
  // subcommand lookup and end as unknown.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    return printUsage(stdout), 0;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return std::printf("tinct-encode %s\n", HALVERD_VERSION), 0;
  if (argc < 2) return printUsage(stderr), 2;
  for (const Subcommand& s : kSubcommands) {
    if (std::strcmp(argv[1], s.name) == 0) {
      // The handler gets just its own arguments, so its argv[0] is the first option or path and
      // not a program name. A result of 2 means wrong usage and adds the usage line.
      const int result = s.run(argc - 2, argv + 2);
      if (result == 2) std::fprintf(stderr, "usage: tinct-encode %s\n", s.usage);
      return result;
    }
  }
  std::fprintf(stderr, "tinct-encode: unknown subcommand %s\n", argv[1]);
  return printUsage(stderr), 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "tinct-encode: out of memory\n");
    return 1;
  }
}
