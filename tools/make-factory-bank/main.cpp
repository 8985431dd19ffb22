// make-factory-bank OUTPUT.inc: writes the factory preset bank that the plug-in embeds.
#include <cstdio>

#include "bank_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-factory-bank OUTPUT.inc\n");
    return 2;
  }
  std::vector<char> text = halverd::bank::formatAsInclude(halverd::bank::buildFactoryBank());
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "make-factory-bank: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
