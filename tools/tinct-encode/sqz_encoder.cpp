/*
 * Turns rows of pixels into an SQZ bit stream in memory. encodeSQZ checks the options, converts
 * the colours into one int16_t plane per channel, transforms each plane in place and hands them to
 * encodeSqzCoefficients. That gathers the signs and magnitudes of the subbands, then goes round
 * the bands in passes, coding at most one bit plane per band in a pass, highest plane first. The
 * order in which bands and list entries are visited is not stored in the stream, so it must match
 * the decoder's step for step.
 */
#include "sqz_encoder.h"

#include <utility>

#include "tinct/codecs/sqz_colour.h"
#include "tinct/codecs/sqz_scan.h"
#include "tinct/codecs/sqz_wavelet.h"

namespace tinct::encode {
namespace {

using namespace codecs;
using vexel::Vec;

// ---- forward wavelet ----

// Horizontal split of one row into L low-pass then M high-pass values; the prediction adds
// the ceiling of the neighbours' average, as the inverse removes it.
void forwardRow(int16_t* row, int16_t* scratch, uint64_t w) {
  // For w = 5, L is 3 and M is 2. w must be at least 2, or the index M - 1 below would wrap.
  const uint64_t L = (w + 1) >> 1, M = w >> 1;
  const int64_t W = int64_t(w);
  auto x = [&](int64_t i) -> int32_t { return row[sqzMirror(i, W)]; };
  int16_t* s = scratch;
  int16_t* d = scratch + L;
  for (uint64_t i = 0; i < M; ++i) {
    int64_t j = int64_t(2 * i);
    // Negating before the shift rounds the subtracted average up: neighbours 3 and 4 give -7 >> 1
    // = -4, where the column step in forwardLevel subtracts 3.
    d[i] = int16_t(x(j + 1) + ((-(x(j) + x(j + 2))) >> 1));
  }
  // Needs the finished d values and the untouched even samples, so row is overwritten only
  // afterwards. At the ends one neighbour counts twice: with w = 5, s[2] uses d[1] on both sides.
  for (uint64_t i = 0; i < L; ++i) {
    int32_t left = d[i == 0 ? 0 : i - 1];
    int32_t right = d[i < M ? i : M - 1];
    s[i] = int16_t(row[2 * i] + ((left + right + 2) >> 2));
  }
  for (uint64_t i = 0; i < w; ++i) row[i] = scratch[i];
}

void forwardLevel(int16_t* plane, uint64_t width, uint64_t height, uint64_t n, int16_t* scratch) {
  const uint64_t w = sqzLevelSide(width, n), h = sqzLevelSide(height, n);
  // Columns are regrouped by forwardRow, but rows stay in place: low-pass rows keep the even
  // positions, so the next level finds its input at twice the stride. With width 16, level 1 steps
  // by 32 samples and visits rows 0, 2, 4 and so on.
  const uint64_t stride = width << n;
  const int64_t H = int64_t(h);
  auto row = [&](int64_t r) { return plane + uint64_t(sqzMirror(r, H)) * stride; };
  for (int64_t r = 0; r < H; ++r) forwardRow(row(r), scratch, w);
  // Odd rows go first, from even rows not yet changed; the even rows are then corrected with these
  // new values. Swapping the loops would give a different transform.
  for (int64_t r = 1; r < H; r += 2) {
    int16_t *v = row(r), *a = row(r - 1), *b = row(r + 1);
    for (uint64_t x = 0; x < w; ++x) v[x] = int16_t(v[x] - ((a[x] + b[x]) >> 1));
  }
  for (int64_t r = 0; r < H; r += 2) {
    int16_t *v = row(r), *a = row(r - 1), *b = row(r + 1);
    for (uint64_t x = 0; x < w; ++x) v[x] = int16_t(v[x] + ((a[x] + b[x] + 2) >> 2));
  }
}

// ---- bit writer ----

struct BitWriter {
  Vec<uint8_t>& out;
  uint64_t bits = 0;  // written since the stream began

  void put(uint32_t bit) {
    if ((bits & 7) == 0) out.push(0);
    if (bit) out[out.size() - 1] |= uint8_t(0x80 >> (bits & 7));
    ++bits;
  }
  void field(uint64_t value, int n) {
    for (int i = n - 1; i >= 0; --i) put(uint32_t(value >> i) & 1);
  }
  // Interleaved Elias gamma of n >= 1: after the leading 1, each bit is sent as 0 then the bit.
  void runCode(uint64_t n) {
    // For n = 5 (binary 101) this writes 00, 01 and the closing 1, so 00011; n = 1 is the single
    // bit 1.
    int top = 63;
    while (!((n >> top) & 1)) --top;
    for (int i = top - 1; i >= 0; --i) {
      put(0);
      put(uint32_t(n >> i) & 1);
    }
    put(1);
  }
};

// ---- bit-plane coding: the decoder's scheduler, writing what it will read ----

struct BandCoder {
  Vec<uint16_t> magnitude;  // in scan order
  Vec<uint8_t> negative;
  Vec<uint32_t> insignificant, significant, fresh, remaining;  // scan indices
  int32_t planeCount = 0;
  int32_t currentPlane = 0;
  int startPass = 0;
  SqzBandGeometry geometry{};
};

int collectBand(BandCoder& coder, const int16_t* plane, uint32_t scanOrder) {
  const SqzBandGeometry& g = coder.geometry;
  SqzScan scan;
  scan.kind = scanOrder;
  if (startScan(scan, g.width, g.height) != 0) return kSqzBadOptions;
  uint16_t largest = 0;
  do {
    int32_t c = plane[g.offset + scan.y * g.stride + scan.x];
    if (c == -32768) return kSqzOutOfRange;
    uint16_t m = uint16_t(c < 0 ? -c : c);
    coder.magnitude.push(m);
    coder.negative.push(c < 0);
    if (m > largest) largest = m;
  } while (nextScanPosition(scan));
  while (coder.planeCount < 16 && (largest >> coder.planeCount) != 0) ++coder.planeCount;
  // planeCount is the bit length of the largest magnitude: 5 gives 3, and an all-zero band gives
  // 0.
  if (coder.planeCount > kSqzMaxPlanes) return kSqzOutOfRange;
  for (uint32_t i = 0; i < coder.magnitude.size(); ++i) coder.insignificant.push(i);
  return kSqzEncoded;
}

void encodePlane(BandCoder& coder, BitWriter& writer) {
  const int32_t p = coder.currentPlane;
  const uint32_t shift = uint32_t(p - 1);
  if (!coder.insignificant.empty()) {
    coder.remaining.clear();
    uint64_t cursor = 0;  // position in the insignificant list of the decoder's cursor
    uint64_t position = 0;
    // Each hit is sent as its sign and its distance from the cursor plus one. In a list of six
    // with hits at positions 2 and 3, the runs are 3 and 1, and the closing run is 6 - 4 + 1 = 3,
    // which takes the cursor to the end.
    for (uint32_t index : coder.insignificant) {
      if ((coder.magnitude[index] >> shift) != 0) {
        writer.put(coder.negative[index]);
        writer.runCode(position - cursor + 1);
        coder.fresh.push(index);
        cursor = position + 1;
      } else {
        coder.remaining.push(index);
      }
      ++position;
    }
    // The pass ends with a run past the end of the list.
    writer.put(0);
    writer.runCode(position - cursor + 1);
    std::swap(coder.insignificant, coder.remaining);
  }
  // Refines only coefficients found in earlier planes. The fresh ones join afterwards, because
  // being found already told the decoder their top bit: magnitude 5 is found in plane 3, then
  // sends 0 and 1.
  for (uint32_t index : coder.significant) writer.put((coder.magnitude[index] >> shift) & 1);
  for (uint32_t index : coder.fresh) coder.significant.push(index);
  coder.fresh.clear();
}

}  // namespace

void forwardWavelet(int16_t* plane, uint64_t width, uint64_t height, uint64_t levels) {
  Vec<int16_t> scratch;
  scratch.resize(width);
  for (uint64_t n = 0; n < levels; ++n) forwardLevel(plane, width, height, n, scratch.data());
}

int encodeSqzCoefficients(const SqzHeader& header, const int16_t* const* planes, Vec<uint8_t>& out,
                          SqzPlaneEnds* planeEnds) {
  if (!sqzHeaderSupported(header) || header.channels != kSqzChannelsOfMode[header.colourMode]) return kSqzBadOptions;
  SqzBandRef order[kSqzMaxBands];
  const int bandCount = sqzPassOrder(header, order);
  BandCoder coders[kSqzMaxBands];
  int result = kSqzEncoded;
  for (int i = 0; i < bandCount && result == kSqzEncoded; ++i) {
    coders[i].geometry = sqzBandGeometry(header, order[i].level, order[i].band);
    coders[i].startPass = sqzStartPass(header, order[i].channel, order[i].level, order[i].band);
    result = collectBand(coders[i], planes[order[i].channel], header.scanOrder);
  }
  // Reached only when all bands were collected, so a refused coefficient leaves out untouched. The
  // header fields add up to 48 bits.
  if (result == kSqzEncoded) {
    BitWriter writer{out};
    writer.field(kSqzMarker, 8);
    writer.field(header.width - 1, 16);
    writer.field(header.height - 1, 16);
    writer.field(header.colourMode, 2);
    writer.field(header.levels - 1, 3);
    writer.field(header.scanOrder, 2);
    writer.field(header.chromaDelay, 1);
    for (int pass = 0;; ++pass) {
      bool done = true;
      for (int i = 0; i < bandCount; ++i) {
        BandCoder& coder = coders[i];
        if (pass < coder.startPass) {
          done = false;
          continue;
        }
        // currentPlane is also 0 before a band starts, so the pass number must be tested too. A
        // band starting at pass 2 with three planes sends its count and top plane in pass 2, and
        // the others in passes 3 and 4.
        if (pass > coder.startPass && coder.currentPlane == 0) continue;
        if (pass == coder.startPass) {
          writer.field(uint64_t(coder.planeCount), 4);
          coder.currentPlane = coder.planeCount;
        }
        if (coder.currentPlane > 0) {
          encodePlane(coder, writer);
          --coder.currentPlane;
        }
        if (planeEnds) planeEnds->push({writer.bits, uint32_t(pass)});
        if (coder.currentPlane != 0) done = false;
      }
      if (done) break;
    }
  }
  return result;
}

int encodeSQZ(const uint8_t* pixels, uint64_t width, uint64_t height, uint64_t pitch,
              const SqzEncodeOptions& options, Vec<uint8_t>& out, SqzPlaneEnds* planeEnds) {
  SqzHeader header{};
  header.colourMode = options.colourMode;
  header.scanOrder = options.scanOrder;
  header.width = width;
  header.height = height;
  header.levels = options.levels;
  header.chromaDelay = options.chromaDelay ? 1 : 0;
  if (options.colourMode > kSqzRotation || !sqzHeaderSupported(header)) return kSqzBadOptions;
  header.channels = kSqzChannelsOfMode[options.colourMode];
  const uint64_t planeSize = width * height;
  Vec<int16_t> coefficients;
  coefficients.resize(planeSize * header.channels);
  int16_t* planes[kSqzMaxChannels] = {};
  for (uint64_t c = 0; c < header.channels; ++c) planes[c] = coefficients.data() + c * planeSize;
  // This direction only reads the pixels.
  convertColour(planes, header.colourMode, width, height, const_cast<uint8_t*>(pixels), pitch, kSqzPixelsToPlanes);
  for (uint64_t c = 0; c < header.channels; ++c) forwardWavelet(planes[c], width, height, header.levels);
  return encodeSqzCoefficients(header, planes, out, planeEnds);
}

}  // namespace tinct::encode
