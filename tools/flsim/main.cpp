// flsim PATH-TO-LIBRARY [SCENARIO]: loads a plug-in library as the host does, runs the
// validator's scenarios (all of them, or the one named) and exits non-zero on any failure.
#include <cstdio>
#include <cstring>

#include "flsim/scenarios.h"
#include "vexel/core/platform.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: flsim PATH-TO-LIBRARY [SCENARIO]\nscenarios:");
    for (const flsim::Scenario& s : flsim::scenarios()) std::fprintf(stderr, " %s", s.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  vexel::platform::Library* library = vexel::platform::openLibrary(argv[1]);
  if (!library) {
    std::fprintf(stderr, "flsim: cannot load %s\n", argv[1]);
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
  vexel::platform::closeLibrary(library);
  if (!found) {
    std::fprintf(stderr, "flsim: no scenario named %s\n", argv[2]);
    return 2;
  }
  std::printf("%d checks, %d failed\n", report.checks(), report.failures());
  return report.failures() == 0 ? 0 : 1;
}
