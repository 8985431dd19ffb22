// make-artwork FONT.ttf OUTPUT_DIR [--preview DIR]: draws the editor's background maps,
// skybox, logo and wave menu into OUTPUT_DIR; with --preview also writes each picture as
// a PNG for looking at.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "artwork.h"
#include "tinct/plugins/png.h"
#include "tool_io.h"

int main(int argc, char** argv) {
  // argv[3] is compared only once argc is 5, so a short command line is not read past its end. A
  // usage error returns 2, a failure to read, make or write returns 1.
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--preview")) {
    std::fprintf(stderr, "usage: make-artwork FONT.ttf OUTPUT_DIR [--preview DIR]\n");
    return 2;
  }
  std::vector<uint8_t> font;
  if (!tinct::tools::readFile(argv[1], &font)) {
    std::fprintf(stderr, "make-artwork: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<artwork::Preview> previews;
  // Without --preview the null pointer leaves previews empty, so the last loop does not run and
  // argv[4], absent then, is not touched.
  const auto files = artwork::makeArtwork(font.size(), font.data(), argc == 5 ? &previews : nullptr);
  for (const auto& file : files) {
    const std::string path = std::string(argv[2]) + "/" + file.name;
    // An entry without bytes counts as a failure too; files written before it stay in OUTPUT_DIR.
    if (file.bytes.empty() || !tinct::tools::writeFile(path, file.bytes)) {
      std::fprintf(stderr, "make-artwork: cannot make %s\n", path.c_str());
      return 1;
    }
  }
  for (const auto& p : previews) {
    size_t length = 0;
    uint8_t* png = tinct::plugins::writePNGToMemory(p.rgba.data(), p.width * 4, p.width, p.height, 4, false, -1, -1,
                                                    &length);
    const std::string path = std::string(argv[4]) + "/" + p.name + ".png";
    // The vector copies the bytes, so the buffer can be freed before the result is tested.
    const bool written = png && tinct::tools::writeFile(path, std::vector<uint8_t>(png, png + length));
    std::free(png);
    if (!written) {
      std::fprintf(stderr, "make-artwork: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
