// Writes the committed JPEG fixtures (made with libjpeg) with the hash of their expected
// decode, for the platforms without libjpeg, and copies them as seeds of the fuzzer's corpus
// (behind the option byte the fuzzer reads first).
// Usage: jpeg-fixture-gen FIXTURE_DIR CORPUS_DIR
#include <cstdio>
#include <string>

#include "tinct/codecs/jpeg_memory.h"
#include "tinct/codecs/jpeg_reference.h"

namespace {

// Succeeds only if the file opens, every byte is written and the close succeeds. The close stands
// first in the final test so that the file is closed even after a short write, and its result
// counts because buffered data may fail to reach the disk only then. Binary mode keeps newline
// bytes unchanged on Windows.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: jpeg-fixture-gen FIXTURE_DIR CORPUS_DIR\n");
    return 2;
  }
  using jpegtest::EncodeOptions;
  using jpegtest::makeImage;
  // Rows are filled by position, so a new field must go at the end with a default, as rgb does, or
  // all rows need changing. h and v are the luma sampling factors.
  struct Fixture {
    const char* name;
    int width, height, components, h, v;
    bool progressive, optimize;
    int restartInterval;
    int densityUnit;
    bool rgb = false;
  };
  // Names become file names and the first field of a space-separated manifest line, so they must
  // hold no blanks. Many sizes end inside an MCU: 35 x 27 at 2x2 sampling needs 3 x 2 MCUs of 16
  // pixels, coding 48 x 32.
  const Fixture fixtures[] = {
      {"grey_17x9", 17, 9, 1, 1, 1, false, false, 0, 1},
      {"grey_1x1", 1, 1, 1, 1, 1, false, false, 0, 1},
      {"grey_progressive_23x31", 23, 31, 1, 1, 1, true, false, 0, 0},
      {"444_17x9_cm", 17, 9, 3, 1, 1, false, false, 0, 2},
      {"444_1x13_optimised", 1, 13, 3, 1, 1, false, true, 0, 1},
      {"422_33x17_restarts", 33, 17, 3, 2, 1, false, false, 1, 1},
      {"440_17x33_progressive", 17, 33, 3, 1, 2, true, false, 0, 1},
      {"420_35x27", 35, 27, 3, 2, 2, false, false, 0, 1},
      {"420_35x27_progressive_restarts", 35, 27, 3, 2, 2, true, false, 2, 1},
      {"420_64x48_optimised", 64, 48, 3, 2, 2, false, true, 0, 1},
      {"rgb_19x11", 19, 11, 3, 1, 1, false, false, 0, 1, true},
  };
  std::string manifest = "# name width height components fnv1a-of-decode\n";
  for (const Fixture& f : fixtures) {
    EncodeOptions o;
    o.hSampling = f.h;
    o.vSampling = f.v;
    o.progressive = f.progressive;
    o.optimize = f.optimize;
    o.restartInterval = f.restartInterval;
    o.densityUnit = f.densityUnit;
    // Unit 2 is dots per centimetre, where 28 is about 71 dpi and so close to the 72 used
    // otherwise.
    o.xDensity = o.yDensity = f.densityUnit == 2 ? 28 : 72;
    o.rgb = f.rgb;
    // JFIF implies YCbCr, so a file that stores R, G and B directly must not carry its header.
    o.jfif = !f.rgb;
    const std::vector<uint8_t> file =
        jpegtest::encode(makeImage(f.width, f.height, f.components, 17), o);
    // The hash comes from the project's own decoder, not from decodeReference, so a new run
    // records whatever that decoder produces at the time.
    const jpegtest::Decoded d = jpegtest::decodeMemory(file);
    if (file.empty() || !d.ok) {
      fprintf(stderr, "%s: could not make or decode\n", f.name);
      return 1;
    }
    const std::string base = std::string("/") + f.name + ".jpg";
    // The fuzzer reads its first byte as options: 0 asks for the file's own components.
    std::vector<uint8_t> seed = {0};
    seed.insert(seed.end(), file.begin(), file.end());
    if (!writeFile(argv[1] + base, file) || !writeFile(argv[2] + base, seed)) {
      fprintf(stderr, "%s: cannot write\n", f.name);
      return 1;
    }
    char line[256];
    snprintf(line, sizeof(line), "%s %d %d %d %016llx\n", f.name, d.width, d.height,
             d.components, (unsigned long long)jpegtest::fnv1a(d.pixels));
    manifest += line;
  }
  // Written last, so a fixture that fails leaves the previous manifest in place, though files
  // written before it are already replaced.
  return writeFile(std::string(argv[1]) + "/expected.txt",
                   std::vector<uint8_t>(manifest.begin(), manifest.end()))
             ? 0
             : 1;
}
