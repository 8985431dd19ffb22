// What the image tools print about a load: the library's fixed text with the decoder's own
// reason beside it, and a warning for an image whose data ended early.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tinct/codecs/jpeg_builder.h"
#include "tinct/image.h"
#include "tool_io.h"

namespace {

using namespace jpegtest;

// Loads the bytes with a default budget, then frees the pixels before asking for the text.
// loadMessage therefore has to work from the load result, the report and the image's plain fields,
// not from pixel data.
std::string messageFor(const Bytes& file) {
  tinct::TinctImage image;
  tinct::LoadReport report;
  const bool loaded =
      image.loadFromMemory(file.size(), file.data(), 0, tinct::DecodeBudget(), &report);
  std::free(image.allocation);
  return tinct::tools::loadMessage("in.jpg", loaded, image, report);
}

TEST(LoadMessage, NamesTheDecodersReason) {
  // The second value packs the sampling factors, horizontal in the high four bits and vertical in
  // the low: 0x11 is 1x1, and the 0x21 used further down is 2x1.
  const FrameComponent y{1, 0x11, 0}, cb{2, 0x11, 0}, cr{3, 0x11, 0}, k{4, 0x11, 0};
  // Only the frame header changes between the files built here; tables, scan and end marker stay
  // the same, so a different message comes from the header.
  const auto frame = [](const Bytes& sofSegment) {
    return concat({soi(), greyTables(), sofSegment, sos({{1, 0x00}}), {0x3F}, eoi()});
  };
  Bytes truncated = greyImage();
  truncated.resize(truncated.size() - 3);  // the entropy-coded byte and the end marker
  const struct {
    const char* name;
    Bytes file;
    std::string message;
  } cases[] = {
      {"whole file", greyImage(), ""},
      {"arithmetic coding", frame(sof(0xC9, 8, 8, {y})),
       "in.jpg: Image decoding failed (arithmetic coding)"},
      {"CMYK", frame(sof(0xC0, 8, 8, {y, cb, cr, k})),
       "in.jpg: Image decoding failed (unsupported component count: CMYK, YCCK or two components)"},
      {"12-bit samples", frame(sof(0xC1, 8, 8, {y}, 12)),
       "in.jpg: Image decoding failed (12-bit samples: only 8-bit precision is decoded)"},
      {"chroma sampled 2x1", frame(sof(0xC0, 8, 8, {y, {2, 0x21, 0}, cr})),
       "in.jpg: Image decoding failed (unsupported sampling: chroma must be 1x1, luma at most 2x2)"},
      {"cut short", truncated,
       "in.jpg: warning: the data ends early; the rest of the image is fill"},
      {"cut before the frame", concat({soi(), greyTables()}),
       "in.jpg: Image decoding failed (no baseline, extended or progressive frame: lossless or "
       "hierarchical; the data ends early)"},
      {"over the budget", frame(sof(0xC2, 16384, 16384, {y, cb, cr})),
       "in.jpg: Out of memory (the frame asks for more than the decode budget)"},
  };
  // An empty message means a load with nothing to report. "cut short" still loads, so it gets a
  // warning, while "cut before the frame" fails and joins two reasons with a semicolon.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageFor(c.file), c.message);
  }
}

}  // namespace
