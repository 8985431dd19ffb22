// The library has no mutable global state: records decoded on several threads at once
// (as the editor decodes its maps) give the same pixels as one thread, failures included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "qoix_encoder.h"
#include "sqz_encoder.h"
#include "tinct/image.h"
#include "tinct/plugins/png.h"
#include "tinct_test_util.h"

namespace tinct {
namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> inputs() {
  OwnedImage picture = makeImage(PixelType::rgba8, 61, 17, 4);
  size_t length = 0;
  // The encoder hands over a malloc'd buffer, which is copied and then released here with free.
  uint8_t* png = plugins::writePNGToMemory(picture.image.data, picture.image.pitch, 61, 17, 4,
                                           false, -1, 6, &length);
  Bytes pngFile(png, png + length);
  std::free(png);
  encode::QoixOptions o;
  o.lz4 = true;
  const Bytes qoix = encode::encodeQoix(picture.image.data, 61, 17, o);
  Bytes brokenPng = pngFile;
  brokenPng[40] ^= 0x55;  // fails inside stb_image
  Bytes rgb;
  for (size_t i = 0; i < size_t(61) * 17; ++i) {
    const uint8_t* pixel = picture.image.data + 4 * i;
    // The SQZ encoder is given three channels, so the fourth byte of each pixel is dropped and the
    // row length becomes 61 * 3 = 183.
    rgb.insert(rgb.end(), pixel, pixel + 3);
  }
  encode::SqzEncodeOptions s;
  s.colourMode = codecs::kSqzOklab;
  s.levels = 2;
  s.chromaDelay = true;
  vexel::Vec<uint8_t> sqz;
  encode::encodeSQZ(rgb.data(), 61, 17, 61 * 3, s, sqz);
  const Bytes sqzFile(sqz.begin(), sqz.end());
  // The test below relies on this order: with three flag sets per file, file i has its outcomes at
  // 3 * i, so 6 and 9 are the two broken inputs.
  return {pngFile, qoix, brokenPng, Bytes(qoix.begin(), qoix.begin() + 40), sqzFile,
          Bytes(sqzFile.begin(), sqzFile.begin() + ptrdiff_t(sqzFile.size() / 2))};
}

struct Outcome {
  bool ok;
  Bytes pixels;
  bool operator==(const Outcome&) const = default;
};

// Each call has its own image record, and pixels are copied only after a successful load.
Outcome decode(const Bytes& file, uint32_t flags) {
  OwnedImage img;
  const bool ok = img.image.loadFromMemory(file.size(), file.data(), flags);
  return {ok, ok ? copyRows(img.image) : Bytes()};
}

TEST(ConcurrentLoads, ThreadsDecodeAsOneThreadDoes) {
  const std::vector<Bytes> files = inputs();
  const uint32_t flags[] = {0x21A0C00, 0x2150C00, 0};
  std::vector<Outcome> expected;
  for (const Bytes& f : files) {
    for (uint32_t fl : flags) expected.push_back(decode(f, fl));
  }
  ASSERT_TRUE(expected[0].ok && expected[3].ok);
  ASSERT_FALSE(expected[6].ok || expected[9].ok);  // the broken inputs fail
  ASSERT_TRUE(expected[12].ok && expected[15].ok);  // a cut SQZ stream is a coarser picture
  // Sized before the threads start, so that the reference each thread keeps to its own slot stays
  // valid and no two threads write to the same one.
  std::vector<std::vector<Outcome>> results(4);
  std::vector<std::thread> threads;
  for (auto& r : results) {
    threads.emplace_back([&files, &flags, &r] {
      for (int round = 0; round < 10; ++round) {
        // Repeating the work lets the decodes overlap; the outcomes of the last round are the ones
        // compared.
        r.clear();
        for (const Bytes& f : files) {
          for (uint32_t fl : flags) r.push_back(decode(f, fl));
        }
      }
    });
  }
  // The results may be read only after every thread has finished writing them.
  for (std::thread& t : threads) t.join();
  for (const auto& r : results) EXPECT_TRUE(r == expected);
}

}  // namespace
}  // namespace tinct
