/*
 * Supplies broken or unsupported JPEG streams, paired with the error code the decoder is expected
 * to report for them. One function first builds shared pieces (frames, tables, a DC scan, some
 * malformed segment bodies), then joins them into a vector of cases. Scans here carry a few bytes
 * of entropy data, or none where the header itself should be refused. Cases that need a table to
 * be absent or unusual join their own segments instead of using the shared tables. The vector is
 * built anew on each call, so callers share no state.
 */
#pragma once
// Small streams that each provoke one of the decoder's error codes.
#include <vector>

#include "tinct/codecs/jpeg_builder.h"
#include "tinct/codecs/jpegload.h"

namespace jpegtest {

// Appends part to an empty buffer the given number of times, so zero or a negative count yields no
// bytes. The case of a progressive scan without end uses it for 1001 copies of a DC scan with its
// data byte, so the number of scans is what matters there, not the content of one.
inline Bytes repeat(const Bytes& part, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The name is a plain pointer, which stays valid after the vector is gone because the table fills
// it with string literals. The file bytes are owned by the case.
struct JpegErrorCase {
  const char* name;
  Bytes file;
  int32_t code;
};

inline std::vector<JpegErrorCase> jpegErrorCases() {
  // Arguments are the frame marker, width, height and then one entry per component: id, sampling
  // factors as two nibbles (0x11 is 1x1) and quantisation slot. An 8 x 8 image with 1x1 sampling
  // is a single block, so one byte of entropy data is enough.
  const Bytes grey = sof(0xC0, 8, 8, {{1, 0x11, 0}});
  // All three components use quantisation slot 0, so one table serves the whole frame and a case
  // fails on its scan header rather than on a missing table.
  const Bytes colour = sof(0xC0, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
  const Bytes progressiveGrey = sof(0xC2, 8, 8, {{1, 0x11, 0}});
  // The last three arguments are the first coefficient, the last coefficient and the bit-position
  // byte. 0, 0, 0 is therefore a first DC scan at full precision. The refinement case follows it
  // with 0x20, which claims that two low bits are still open when none are.
  const Bytes dcScan = sos({{1, 0x00}}, 0, 0, 0);
  // Fixes the order: SOI, tables, frame, then the rest. No EOI is added, so a case that wants one
  // puts it in rest, and an empty rest ends the stream right after the frame header. The frame
  // need not be grey; the colour cases pass theirs through here as well.
  auto greyWith = [&](const Bytes& tables, const Bytes& frame, const Bytes& rest) {
    return concat({soi(), tables, frame, rest});
  };
  const Bytes tables = greyTables();
  // A DHT body is one class-and-slot byte, 16 counts for the code lengths 1 to 16, and then the
  // symbols. Here 200 codes of 8 bits and 56 of 9 bits make 256 in all. They still fit the code
  // space: the 56 unused 8-bit codes leave room for 112 of 9 bits. Only the total is out of range,
  // and the 256 symbols are supplied so that the segment length is not what fails.
  Bytes tooManyCodes = {0x00};
  for (int i = 1; i <= 16; ++i) tooManyCodes.push_back(i == 8 ? 200 : i == 9 ? 56 : 0);
  tooManyCodes.insert(tooManyCodes.end(), 256, 0);
  // Three codes of length 1, where one bit can tell only two apart. The three symbols follow, so
  // the length agrees with the counts and only the code space is exceeded.
  Bytes overfull = {0x00, 3};
  overfull.insert(overfull.end(), 15, 0);
  overfull.insert(overfull.end(), {0, 1, 2});
  // The counts promise one symbol, but the body ends after the 16 counts, so reading the symbol
  // would run past the segment.
  Bytes shortTable = {0x00, 1};
  shortTable.insert(shortTable.end(), 15, 0);
  // One complete 8-bit table for slot 0 (a slot byte and 64 values), then a single byte left over,
  // which is too short to hold another table.
  Bytes dqtSpare = {0};
  dqtSpare.insert(dqtSpare.end(), 64, 1);
  dqtSpare.push_back(0);
  // After the Exif signature a TIFF header must start with II or MM. XX leaves the byte order of
  // the following numbers undefined.
  Bytes exifBadOrder = {'E', 'x', 'i', 'f', 0, 0, 'X', 'X', 0, 42, 0, 0, 0, 0};
  // Big-endian TIFF whose header points to an IFD at offset 8, counted from the first M. That IFD
  // has 0 entries, and its next-IFD offset is again 8, so a reader that follows the chain without
  // a check would never finish.
  Bytes exifLoop = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 8};
  Bytes exifRationalOutside = exifBlock(true, 72, 1, 72, 1, 2);
  // The block is shortened only after it has been built, so what it says about its own layout
  // still describes the longer form. The segment length is then made from the shortened bytes,
  // which leaves rational data outside the segment. The block must be at least 12 bytes long, or
  // the unsigned subtraction would wrap.
  exifRationalOutside.resize(exifRationalOutside.size() - 12);
  // The sole AC symbol is 0xF0, a run of 16 zeros. With a one-bit code 0 in both tables, 0x07
  // (00000111) gives a DC difference of 0 and then four runs. Three of them cover coefficients 1
  // to 48; the fourth would reach 64, while the last valid index is 63.
  const Bytes zrls = concat({soi(), dqt(), dht(0x00, {0}), dht(0x10, {0xF0}), grey,
                             sos({{1, 0x00}}), {0x07}, eoi()});

  // Segment lengths count their own two bytes: a three-byte DRI body has length 5 instead of 4,
  // and a stated length of 1 is impossible. In the restart cases a 16 x 8 grey frame has two MCUs
  // and an interval of 1, so RST0 must stand between them; one case puts RST3 there, the other
  // only a stuffed FF 00. When adding a case, keep everything the decoder checks earlier valid, or
  // another code will be reported.
  return {
      {"only SOI", soi(), tinct::codecs::kJpegUnsupportedFrame},
      {"no SOI", Bytes(64, 0x12), tinct::codecs::kJpegNoStartOfImage},
      {"SOI after garbage without FF after it", concat({Bytes(10, 0x12), soi(), {0x00}}),
       tinct::codecs::kJpegNoStartOfImage},
      {"EOI in the garbage", concat({{0x12, 0xFF, 0xD9}, soi(), grey}),
       tinct::codecs::kJpegNoStartOfImage},
      {"lossless frame", greyWith(tables, sof(0xC3, 8, 8, {{1, 0x11, 0}}), {}),
       tinct::codecs::kJpegUnsupportedFrame},
      {"arithmetic frame", greyWith(tables, sof(0xC9, 8, 8, {{1, 0x11, 0}}), {}),
       tinct::codecs::kJpegArithmeticCoding},
      {"arithmetic conditioning", concat({soi(), segment(0xCC, {0, 0})}),
       tinct::codecs::kJpegArithmeticCoding},
      {"restart marker before the frame", concat({soi(), {0xFF, 0xD0}, tables, grey}),
       tinct::codecs::kJpegUnexpectedMarker},
      {"TEM marker", concat({soi(), {0xFF, 0x01}, tables, grey}), tinct::codecs::kJpegUnexpectedMarker},
      {"EOI instead of the first scan", greyWith(tables, grey, eoi()),
       tinct::codecs::kJpegUnexpectedMarker},
      {"sequential scan of one component of three",
       greyWith(tables, colour, concat({sos({{2, 0x00}}), {0x3F}, eoi()})),
       tinct::codecs::kJpegUnexpectedMarker},
      {"precision 12", greyWith(tables, sof(0xC1, 8, 8, {{1, 0x11, 0}}, 12), {}),
       tinct::codecs::kJpegBadPrecision},
      {"height 0", greyWith(tables, sof(0xC0, 8, 0, {{1, 0x11, 0}}), {}), tinct::codecs::kJpegBadHeight},
      {"width 0", greyWith(tables, sof(0xC0, 0, 8, {{1, 0x11, 0}}), {}), tinct::codecs::kJpegBadWidth},
      {"width 16385", greyWith(tables, sof(0xC0, 16385, 8, {{1, 0x11, 0}}), {}),
       tinct::codecs::kJpegBadWidth},
      {"five components",
       greyWith(tables, sof(0xC0, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}, {4, 0x11, 0},
                                         {5, 0x11, 0}}),
                {}),
       tinct::codecs::kJpegTooManyComponents},
      {"frame length", greyWith(tables, segment(0xC0, {8, 0, 8, 0, 8, 1, 1, 0x11, 0, 0}), {}),
       tinct::codecs::kJpegBadFrameLength},
      {"grey sampled 2x2", greyWith(tables, sof(0xC0, 8, 8, {{1, 0x22, 0}}), {}),
       tinct::codecs::kJpegBadSampling},
      {"chroma sampled 2x1",
       greyWith(tables, sof(0xC0, 8, 8, {{1, 0x22, 0}, {2, 0x21, 0}, {3, 0x11, 0}}), {}),
       tinct::codecs::kJpegBadSampling},
      {"two components", greyWith(tables, sof(0xC0, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}}), {}),
       tinct::codecs::kJpegBadComponentCount},
      {"four components",
       greyWith(tables, sof(0xC0, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}, {4, 0x11, 0}}),
                {}),
       tinct::codecs::kJpegBadComponentCount},
      {"no Huffman tables", concat({soi(), dqt(), grey, sos({{1, 0x00}}), {0x3F}, eoi()}),
       tinct::codecs::kJpegMissingHuffmanTable},
      {"AC table slot beyond 8", greyWith(tables, grey, concat({sos({{1, 0x05}}), {0x3F}})),
       tinct::codecs::kJpegMissingHuffmanTable},
      {"no quantisation table",
       concat({soi(), dht(0x00, {0}), dht(0x10, {0}), grey, sos({{1, 0x00}}), {0x3F}, eoi()}),
       tinct::codecs::kJpegMissingQuantTable},
      {"quantisation selector 4", greyWith(tables, sof(0xC0, 8, 8, {{1, 0x11, 4}}),
                                           concat({sos({{1, 0x00}}), {0x3F}})),
       tinct::codecs::kJpegMissingQuantTable},
      {"unknown scan component", greyWith(tables, grey, concat({sos({{9, 0x00}}), {0x3F}})),
       tinct::codecs::kJpegUnknownComponent},
      {"scan of no component", greyWith(tables, grey, segment(0xDA, {0, 0, 63, 0})),
       tinct::codecs::kJpegBadScanHeader},
      {"scan length", greyWith(tables, grey, segment(0xDA, {1, 1, 0, 0, 63, 0, 0})),
       tinct::codecs::kJpegBadScanHeader},
      {"component named twice in a scan",
       greyWith(tables, colour, sos({{1, 0x00}, {1, 0x00}, {2, 0x00}})),
       tinct::codecs::kJpegBadScanHeader},
      {"DRI length 5", greyImage(segment(0xDD, {0, 1, 0})), tinct::codecs::kJpegBadRestartLength},
      {"COM length 1", greyImage({0xFF, 0xFE, 0x00, 0x01}), tinct::codecs::kJpegBadSegmentLength},
      {"APP0 length 6", greyImage(segment(0xE0, {'J', 'F', 'I', 'F'})),
       tinct::codecs::kJpegBadSegmentLength},
      {"APP1 length 1", greyImage({0xFF, 0xE1, 0x00, 0x01}), tinct::codecs::kJpegBadSegmentLength},
      {"DQT slot 4", greyImage(dqt(4)), tinct::codecs::kJpegBadQuantSlot},
      {"DQT length 1", greyImage({0xFF, 0xDB, 0x00, 0x01}), tinct::codecs::kJpegBadQuantSegment},
      {"DQT length beyond its tables", greyImage(segment(0xDB, dqtSpare)),
       tinct::codecs::kJpegBadQuantLength},
      {"DHT length 1", greyImage({0xFF, 0xC4, 0x00, 0x01}), tinct::codecs::kJpegBadHuffmanLength},
      {"DHT table longer than its segment", greyImage(segment(0xC4, shortTable)),
       tinct::codecs::kJpegBadHuffmanLength},
      {"DHT slot of AC table 4", greyImage(dht(0x14, {0})), tinct::codecs::kJpegBadHuffmanSlot},
      {"DHT of 256 codes", greyImage(segment(0xC4, tooManyCodes)), tinct::codecs::kJpegBadHuffmanCounts},
      {"DHT counts beyond the code space", greyImage(segment(0xC4, overfull)),
       tinct::codecs::kJpegBadHuffmanCounts},
      {"DC category 16",
       concat({soi(), dqt(), dht(0x00, {16}), dht(0x10, {0}), grey, sos({{1, 0x00}}), {0x3F}, eoi()}),
       tinct::codecs::kJpegCorruptData},
      {"ZRL past coefficient 48", zrls, tinct::codecs::kJpegCorruptData},
      {"EXIF byte order XX", greyImage(segment(0xE1, exifBadOrder)), tinct::codecs::kJpegCorruptData},
      {"EXIF IFD chain back to itself", greyImage(segment(0xE1, exifLoop)),
       tinct::codecs::kJpegCorruptData},
      {"EXIF rational outside the segment", greyImage(segment(0xE1, exifRationalOutside)),
       tinct::codecs::kJpegCorruptData},
      {"restart out of sequence",
       concat({soi(), segment(0xDD, {0, 1}), tables, sof(0xC0, 16, 8, {{1, 0x11, 0}}),
               sos({{1, 0x00}}), {0x3F, 0xFF, 0xD3, 0x3F}, eoi()}),
       tinct::codecs::kJpegBadRestart},
      {"restart missing",
       concat({soi(), segment(0xDD, {0, 1}), tables, sof(0xC0, 16, 8, {{1, 0x11, 0}}),
               sos({{1, 0x00}}), {0x3F, 0x3F, 0xFF, 0x00}, eoi()}),
       tinct::codecs::kJpegBadRestart},
      {"progressive DC scan reaching into AC",
       greyWith(tables, progressiveGrey, concat({sos({{1, 0x00}}, 0, 5, 0), {0x7F}, eoi()})),
       tinct::codecs::kJpegBadProgressiveScan},
      {"progressive AC scan ending before it starts",
       greyWith(tables, progressiveGrey, concat({sos({{1, 0x00}}, 5, 4, 0), {0x7F}, eoi()})),
       tinct::codecs::kJpegBadProgressiveScan},
      {"progressive AC scan of three components",
       greyWith(tables, sof(0xC2, 8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}}),
                concat({sos({{1, 0x00}, {2, 0x00}, {3, 0x00}}, 1, 63, 0), {0x7F}, eoi()})),
       tinct::codecs::kJpegBadProgressiveScan},
      {"progressive scan without end",
       greyWith(tables, progressiveGrey, concat({repeat(concat({dcScan, {0x7F}}), 1001), eoi()})),
       tinct::codecs::kJpegBadProgressiveScan},
      {"progressive refinement skipping a bit",
       greyWith(tables, progressiveGrey,
                concat({dcScan, {0x7F}, sos({{1, 0x00}}, 0, 0, 0x20), {0x7F}, eoi()})),
       tinct::codecs::kJpegBadRefinement},
      {"progressive component without quantisation table",
       concat({soi(), dqt(), dht(0x00, {0}),
               sof(0xC2, 8, 8, {{1, 0x11, 0}, {2, 0x11, 1}, {3, 0x11, 0}}),
               sos({{1, 0x00}}, 0, 0, 0), {0x7F}, eoi()}),
       tinct::codecs::kJpegMissingQuantTable},
  };
}

}  // namespace jpegtest
