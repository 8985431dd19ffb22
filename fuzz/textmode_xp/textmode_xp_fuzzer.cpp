// libFuzzer harness for the console's character-art loader: gzip framing, inflate and the
// .xp layers, drawn twice so that the cached image is drawn as well.
#include <cstddef>
#include <cstdint>

#include "halverd/textmode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  halverd::TextConsole console;
  console.setSize(32, 20);
  console.top().column = size & 31;
  console.printXP(data, size, -1);
  console.printXP(data, size, int32_t(size));
  return 0;
}
