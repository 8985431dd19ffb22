/*
 * Answers layout questions from a stream's header: the level count a size allows, where a subband
 * lies in its plane, its start pass, and the order in which a pass visits subbands. Start passes
 * come from a table built at compile time, with the chroma delay added on lookup. Level indices
 * rise from the coarsest level, while the geometry counts halvings from full size, so the two run
 * in opposite directions.
 */
#include "tinct/codecs/sqz_format.h"

namespace tinct::codecs {
namespace {

// Start passes per [colour mode][channel][level index from the coarsest][band]: luma LL
// first, every finer level one pass later, HH one pass after HL and LH, chroma one pass
// behind luma.
struct StartPassTable {
  uint8_t pass[4][3][kSqzMaxLevels][4];
};

constexpr StartPassTable makeStartPassTable() {
  StartPassTable t{};
  for (int mode = 0; mode < 4; ++mode) {
    for (int l = 0; l < kSqzMaxLevels; ++l) {
      uint8_t base = uint8_t(l);
      t.pass[mode][0][l][0] = 0;
      t.pass[mode][0][l][1] = base + 1;
      t.pass[mode][0][l][2] = base + 1;
      t.pass[mode][0][l][3] = base + 2;
      if (mode == 0) continue;
      for (int c = 1; c < 3; ++c) {
        t.pass[mode][c][l][0] = l == 0 ? 1 : 0;
        t.pass[mode][c][l][1] = base + 2;
        t.pass[mode][c][l][2] = base + 2;
        t.pass[mode][c][l][3] = base + 3;
      }
    }
  }
  return t;
}

constexpr StartPassTable kStartPass = makeStartPassTable();

}  // namespace

uint64_t sqzMaxLevels(uint64_t width, uint64_t height) {
  uint64_t side = width < height ? width : height;
  uint64_t log2 = 0;
  while ((side >> (log2 + 1)) != 0) ++log2;
  if (log2 < 3) return 0;
  // Side 64 has log2 6 and allows 4 levels, which split images of 64, 32, 16 and 8.
  uint64_t levels = log2 - 2;
  return levels < kSqzMaxLevels ? levels : kSqzMaxLevels;
}

bool sqzHeaderSupported(const SqzHeader& h) {
  return h.width >= kSqzMinSide && h.width <= kSqzMaxSide && h.height >= kSqzMinSide &&
         h.height <= kSqzMaxSide && h.colourMode <= kSqzRotation && h.scanOrder <= 3 &&
         h.levels >= 1 && h.levels <= sqzMaxLevels(h.width, h.height);
}

// Low and high rows stay interleaved while columns are split left and right, hence the doubled
// stride and the one-row offset of bands 2 and 3. For 20 x 16 with 2 levels, l = 0 and band 3 give
// stride 80, offset 5 + 40 = 45 and size 5 x 4.
SqzBandGeometry sqzBandGeometry(const SqzHeader& header, int l, int band) {
  const int k = int(header.levels) - 1 - l;  // 0 = finest
  const uint64_t b = sqzLevelSide(header.width, uint64_t(k));
  const uint64_t c = sqzLevelSide(header.height, uint64_t(k));
  const uint64_t lowW = (b + 1) >> 1, lowH = (c + 1) >> 1;
  SqzBandGeometry g;
  g.stride = header.width << (k + 1);
  g.offset = (band & 1) ? lowW : 0;
  if (band & 2) g.offset += header.width << k;
  g.width = (band & 1) ? b >> 1 : lowW;
  g.height = (band & 2) ? c >> 1 : lowH;
  return g;
}

int sqzStartPass(const SqzHeader& header, int channel, int l, int band) {
  int pass = kStartPass.pass[header.colourMode & 3][channel][l][band];
  if (channel > 0) pass += int(header.chromaDelay);
  return pass;
}

// Returns the entries written, 3 x levels + 1 per channel: 21 for 2 levels and 3 channels.
int sqzPassOrder(const SqzHeader& header, SqzBandRef (&order)[kSqzMaxBands]) {
  int n = 0;
  const int levels = int(header.levels);
  for (int l = 0; l < levels; ++l)
    for (int band = l == 0 ? 0 : 1; band < 4; ++band) order[n++] = {0, uint8_t(l), uint8_t(band)};
  if (header.channels == 3) {
    for (int l = 0; l < levels; ++l)
      for (int band = l == 0 ? 0 : 1; band < 4; ++band)
        for (int c = 1; c < 3; ++c) order[n++] = {uint8_t(c), uint8_t(l), uint8_t(band)};
  }
  return n;
}

}  // namespace tinct::codecs
