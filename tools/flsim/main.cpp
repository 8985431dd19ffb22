// flsim PATH-TO-LIBRARY [SCENARIO]: loads a plug-in library as the host does, runs the
// validator's scenarios (all of them, or the one named) and exits non-zero on any failure.
#include <cstdio>
#include <cstring>
#include <new>

#include "flsim/scenarios.h"
#include "halverd/version.h"
#include "vexel/core/platform.h"

namespace {

void printUsage(FILE* to) {
  std::fprintf(to,
               "usage: flsim PATH-TO-LIBRARY [SCENARIO]\n"
               "       flsim --help | --version\n"
               "Loads a plug-in library as FL Studio does and runs the validator's scenarios (all of them,\n"
               "or the one named); exits non-zero on any failed check. A check that cannot run here is\n"
               "named as skipped, with the reason.\nscenarios:");
  for (const flsim::Scenario& s : flsim::scenarios()) std::fprintf(to, " %s", s.name);
  std::fprintf(to, "\n");
}

}  // namespace

static int run(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    return printUsage(stdout), 0;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return std::printf("flsim %s\n", HALVERD_VERSION), 0;
  // Any first argument with a leading dash that matched nothing above ends here, so "flsim --help
  // create" is an unknown option and exits with 2. A library whose own name starts with a dash has
  // to be given as ./-name.
  if (argc < 2 || argc > 3 || argv[1][0] == '-') {
    if (argc >= 2 && argv[1][0] == '-') std::fprintf(stderr, "flsim: unknown option %s\n", argv[1]);
    printUsage(stderr);
    return 2;
  }
  vexel::platform::Library* library = vexel::platform::openLibrary(argv[1]);
  if (!library) {
    char reason[512];
    vexel::platform::libraryError(reason, sizeof reason);
    std::fprintf(stderr, "flsim: cannot load %s%s%s\n", argv[1], reason[0] ? ": " : "", reason);
    return 1;
  }
  auto entry = reinterpret_cast<flsim::CreateEntry>(vexel::platform::librarySymbol(library, "CreatePlugInstance"));
  if (!entry) {
    std::fprintf(stderr, "flsim: %s does not export CreatePlugInstance\n", argv[1]);
    vexel::platform::closeLibrary(library);
    return 1;
  }

  flsim::Report report;
  bool found = false;
  for (const flsim::Scenario& s : flsim::scenarios()) {
    if (argc == 3 && std::strcmp(argv[2], s.name) != 0) continue;
    found = true;
    report.begin(s.name);
    s.run(entry, report);
  }
  // Unloading has to wait until the loop is over: the plug-in objects and their method tables come
  // from the library, and the scenarios destroy their instances before they return.
  vexel::platform::closeLibrary(library);
  // Without a scenario name every entry matches, so this is reached only with three arguments and
  // argv[2] is there to print. Exit code 2 stands for wrong usage, 1 for a failed load, a failed
  // check or lack of memory.
  if (!found) {
    std::fprintf(stderr, "flsim: no scenario named %s\n", argv[2]);
    return 2;
  }
  std::printf("%d checks, %d failed, %d skipped\n", report.checks(), report.failures(), report.skipped());
  // Skipped checks leave the exit code alone: 40 checks with 0 failed and 3 skipped still give 0.
  return report.failures() == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  // Exceptions stop here: a failed allocation is an error like any other.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "flsim: out of memory\n");
    return 1;
  }
}
