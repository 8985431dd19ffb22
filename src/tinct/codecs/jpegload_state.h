#pragma once
// The JPEG decoder's whole state as one flat record, shared by the decoder's files.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "tinct/codecs/jpegload.h"
#include "tinct/codecs/jpegload_simd.h"

namespace tinct::codecs {

constexpr int32_t kJpegMaxDimension = 16384;
constexpr int32_t kJpegMaxBlocksPerRow = 8192;
constexpr int32_t kJpegMaxMcuBlocks = 10;
constexpr int32_t kJpegInputBytes = 8192;
constexpr int32_t kJpegGuardBytes = 128;
// Far above what any encoder writes (every band and bit plane of three components is
// under 3,000); stops a small file from making the decoder walk the image endlessly.
constexpr int32_t kJpegMaxProgressiveScans = 1000;
// Window of the combined lookup of an AC code with its extra bits.
constexpr int32_t kJpegFastAcBits = 10;
constexpr int32_t kJpegFastAcEnd = 0x80;

// T.81 zig-zag order: zig-zag position to natural index (row x 8 + column).
inline constexpr uint8_t kJpegZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

struct JpegArenaBlock {
  JpegArenaBlock* next;
  uint64_t used;
  uint64_t capacity;
  uint64_t pad;  // keeps the storage 16-byte aligned
};

struct JpegHuffmanTable {
  int32_t lookup[256];
  int32_t fastLookup[256];
  uint8_t codeLength[256];
  int32_t tree[512];
  // An AC code and its extra bits that fit in the next kJpegFastAcBits bits: the extended
  // coefficient << 16 | run << 8 | bits taken, or kJpegFastAcEnd | bits taken for a code
  // that ends a sequential block; 0 where the window holds no whole code.
  int32_t fastAc[1 << kJpegFastAcBits];
};

struct JpegCoefficientBuffer {
  int16_t* data;
  int32_t blocksAcross;
  int32_t blockBytes;

  int16_t* block(int32_t x, int32_t y) const {
    return data + (size_t(x) + size_t(y) * size_t(blocksAcross)) * size_t(blockBytes / 2);
  }
};

enum JpegScanType : int32_t { kScanGrey, kScanH1V1, kScanH2V1, kScanH1V2, kScanH2V2 };
enum class JpegScanStart { started, endOfImage, failed };

// About 9 KB: the driver keeps it on the heap, so that a decode on a thread with a small
// stack takes little of it.
struct JpegDecodeState {
  JpegArenaBlock* arena = nullptr;
  uint64_t arenaBytes = 0;  // taken from the C allocator so far
  uint64_t arenaLimit = std::numeric_limits<uint64_t>::max();  // what the budget leaves it
  int32_t width = 0, height = 0;
  JpegReadFunc readFunc = nullptr;
  void* userData = nullptr;
  int32_t progressive = 0;
  uint8_t* huffmanCounts[8] = {};
  uint8_t* huffmanSymbols[8] = {};
  uint16_t* quantTables[4] = {};
  int32_t scanType = 0;
  int32_t componentsInFrame = 0;
  int32_t hSampling[4] = {}, vSampling[4] = {};
  int32_t quantSelector[4] = {};
  int32_t componentId[4] = {};
  int32_t blocksAcross[4] = {}, blocksDown[4] = {};
  int32_t componentsInScan = 0;
  int32_t scanComponents[4] = {};
  int32_t dcSlot[4] = {}, acSlot[4] = {};
  int32_t spectralStart = 0, spectralEnd = 0;
  int32_t approxLow = 0, approxHigh = 0;
  int32_t mcuWidth = 0, mcuHeight = 0;
  int32_t blocksPerMcu = 0;
  int32_t blocksPerRow = 0;
  int32_t mcusAcross = 0, mcusDown = 0;
  int32_t mcuBlockComponent[kJpegMaxMcuBlocks] = {};
  int32_t linesLeft = 0;
  int32_t mcuLinesLeft = 0;
  int32_t rowBufferBytes = 0;
  int32_t bytesPerPixel = 0;
  JpegHuffmanTable* huffmanTables[8] = {};
  JpegCoefficientBuffer* dcCoefficients[4] = {};
  JpegCoefficientBuffer* acCoefficients[4] = {};  // blocks in zig-zag order
  int32_t eobRun = 0;
  int32_t blockRow[4] = {};
  uint8_t* inputCursor = nullptr;
  int32_t inputLeft = 0;
  int32_t padToggle = 0;
  uint8_t endOfStream = 0;
  uint8_t inputArea[kJpegGuardBytes + kJpegInputBytes + 128 + kJpegGuardBytes] = {};
  // The marker reader's bits: bitBuffer holds 16 + bitsLeft of them, from the top.
  int32_t bitsLeft = 0;
  uint32_t bitBuffer = 0;
  // The entropy-coded data's bits: dataHeld of them from the top of dataBuffer, taken from
  // dataBytesTaken data bytes since the last priming.
  uint64_t dataBuffer = 0;
  int32_t dataHeld = 0;
  uint64_t dataBytesTaken = 0;
  int32_t restartInterval = 0;
  int32_t restartsLeft = 0;
  int32_t nextRestart = 0;
  int32_t maxMcusAcross = 0;
  int32_t maxBlocksPerMcu = 0;
  int32_t expandedBlocksPerMcu = 0;
  int32_t expandedBlocksPerRow = 0;
  int32_t expandedBlocksPerComponent = 0;
  bool frequencyUpsampling = false;
  bool avx2 = false;  // transforms and colour conversions may take their AVX2 forms
  int32_t maxMcusDown = 0;
  int32_t lastDc[4] = {};
  int16_t* mcuCoefficients = nullptr;  // two MCUs' blocks (see finishMcu)
  int32_t blockMaxZag[2 * kJpegMaxMcuBlocks] = {};
  uint8_t* sampleBuffer = nullptr;
  uint8_t* rowBuffer0 = nullptr;
  uint8_t* rowBuffer1 = nullptr;
  int32_t errorCode = 0;
  int32_t adobeTransform = -1;  // of an Adobe segment; -1 without one
  bool rgbCoded = false;        // colour samples are R, G, B: no colour conversion
  uint32_t fillBytesRead = 0;   // fill bytes the marker reader has taken past the end
  bool truncated = false;       // some of the image came from fill bytes
  float dpiY = std::numeric_limits<float>::quiet_NaN();
  float aspectRatio = std::numeric_limits<float>::quiet_NaN();

  // Arena and failure (jpegload.cpp).
  void* arenaAlloc(uint64_t size, bool zero);
  void raiseError(int32_t code);
  void releaseArena();

  // Input, markers and headers (jpegload_input.cpp).
  bool start(JpegReadFunc func, void* data);
  bool readHeaders();
  bool seekEndOfImage();
  bool refillInput();
  uint8_t nextByte();
  uint8_t readDataByte();
  uint32_t readBits(int32_t n);
  // The next 32 bits of entropy-coded data, for table lookups.
  uint32_t dataWindow() const { return uint32_t(dataBuffer >> 32); }
  // n bits of entropy-coded data. At least 17 bits stay buffered, so a read of up to 16
  // never runs dry.
  uint32_t readDataBits(int32_t n) {
    if (n == 0) return 0;
    const uint32_t value = uint32_t(dataBuffer >> (64 - n));
    dataBuffer <<= n;
    dataHeld -= n;
    if (dataHeld <= 16) refillDataBits();
    return value;
  }
  // Drops n bits: with at least one bit always buffered, n = 0 needs no test here.
  void skipDataBits(int32_t n) {
    dataBuffer <<= n;
    dataHeld -= n;
    if (dataHeld <= 16) refillDataBits();
  }
  // Six plain bytes at once while no FF is near. Otherwise two bytes through the marker-
  // aware reader, exactly when a 32-bit reader refilling by two bytes would take them:
  // taking an even count keeps this reader at or ahead of that one by plain bytes only, so
  // every byte read with side effects (a marker, a stuffed byte, the end of the stream) is
  // read at the same point of the decode.
  void refillDataBits() {
    if (inputLeft >= 8) {
      uint64_t next;
      memcpy(&next, inputCursor, 8);
      const uint64_t inverse = ~next;  // an FF byte is a zero byte here
      if (((inverse - 0x0101010101010101u) & ~inverse & 0x8080808080808080u) == 0) {
        dataBuffer |= (__builtin_bswap64(next) >> 16) << (16 - dataHeld);
        dataHeld += 48;
        dataBytesTaken += 6;
        inputCursor += 6;
        inputLeft -= 6;
        return;
      }
    }
    uint32_t word;
    if (inputLeft >= 2 && inputCursor[0] != 0xFF && inputCursor[1] != 0xFF) {
      word = uint32_t(inputCursor[0]) << 8 | inputCursor[1];
      inputCursor += 2;
      inputLeft -= 2;
    } else {
      word = readDataWord();
    }
    dataBuffer |= uint64_t(word) << (48 - dataHeld);
    dataHeld += 16;
    dataBytesTaken += 2;
  }
  // Plain bytes taken beyond those the 32-bit reader would hold by now (17 to 32 bits).
  int32_t dataBytesAhead() const {
    const uint64_t consumed = 8 * dataBytesTaken - uint64_t(dataHeld);
    return int32_t(dataBytesTaken - 2 * ((consumed + 17 + 15) / 16));
  }
  uint32_t readDataWord();
  void primeBits();
  void primeDataBits();
  void resyncBitReader();
  bool findStartOfImage();
  int32_t nextMarker(bool allowRestarts);
  bool readHuffmanTables();
  bool readQuantTables();
  bool readFrameHeader();
  bool readScanHeader();
  bool readRestartInterval();
  bool readJfif();
  bool readExif();
  bool readAdobe();
  bool parseExif(const uint8_t* tiff, uint32_t size);
  bool skipSegment();
  void skipBytes(uint32_t n);

  // Huffman and scan decoding (jpegload_scan.cpp).
  JpegScanStart startScan();
  void computeMcuLayout();
  bool buildHuffmanTables();
  bool buildHuffmanTable(int32_t slot, JpegHuffmanTable* table);
  int32_t decodeSymbol(const JpegHuffmanTable* table);
  // Codes of up to 8 bits, with their extra bits when those fit too, take one lookup.
  int32_t decodeSymbolWithBits(const JpegHuffmanTable* table, uint32_t* extraBits) {
    const int32_t v = table->fastLookup[dataWindow() >> 24];
    if (v < 0) return decodeLongSymbolWithBits(table, extraBits);
    const int32_t length = (v >> 8) & 31;
    if (v & 0x8000) {
      skipDataBits(length);
      *extraBits = uint32_t(v) >> 16;
    } else {
      // The buffer always holds 17 bits or more: code and extra bits up to 16 in one read.
      const int32_t extra = v & 15;
      if (length + extra <= 16) {
        *extraBits = readDataBits(length + extra) & ((1u << extra) - 1);
      } else {
        readDataBits(length);
        *extraBits = readDataBits(extra);
      }
    }
    return v & 255;
  }
  int32_t decodeLongSymbolWithBits(const JpegHuffmanTable* table, uint32_t* extraBits);
  bool decodeSequentialRow();
  bool handleRestart();
  JpegCoefficientBuffer* openCoefficientBuffer(int32_t across, int32_t blockBytes, int16_t* data);
  bool decodeProgressiveScans();
  using BlockDecoder = bool (JpegDecodeState::*)(int32_t component, int32_t bx, int32_t by);
  // One instance per block decoder, so that the block loop calls it directly.
  template <BlockDecoder decoder>
  bool decodeProgressiveScan();
  // Block positions while walking MCUs: (ox, oy) steps through component c's h x v blocks
  // of an MCU, then column[c] moves to its next MCU; a one-component scan has one block per
  // MCU. After a row of MCUs, row[c] moves down by the block rows each component covered.
  void stepMcuBlock(int32_t c, int32_t& ox, int32_t& oy, int32_t* column) const {
    if (componentsInScan == 1) {
      column[c] += 1;
    } else if (++ox == hSampling[c]) {
      ox = 0;
      if (++oy == vSampling[c]) {
        oy = 0;
        column[c] += hSampling[c];
      }
    }
  }
  void stepMcuRow(int32_t* row) const {
    for (int32_t i = 0; i < componentsInScan; ++i)
      row[scanComponents[i]] += componentsInScan == 1 ? 1 : vSampling[scanComponents[i]];
  }
  bool decodeDcFirst(int32_t component, int32_t bx, int32_t by);
  bool decodeDcRefine(int32_t component, int32_t bx, int32_t by);
  bool decodeAcFirst(int32_t component, int32_t bx, int32_t by);
  bool decodeAcRefine(int32_t component, int32_t bx, int32_t by);

  // Reconstruction and colour output (jpegload_output.cpp).
  bool prepareFrame();
  // The next output row in *row: in destination (room for width pixels) when it is given
  // and the row can be converted there, otherwise in a row buffer of the decoder's.
  int32_t nextScanline(const uint8_t** row, uint8_t* destination);
  void assembleProgressiveRow();
  // The first of MCU mcu's blocks in mcuCoefficients and blockMaxZag.
  int32_t mcuBlockBase(int32_t mcu) const { return frequencyUpsampling ? 0 : (mcu & 1) * blocksPerMcu; }
  // Transforms MCU mcu once its blocks are in. Those that the expanded form does not take
  // are transformed two MCUs at a time, so that the AVX2 pair transforms also pair blocks
  // across the MCUs' boundary.
  void finishMcu(int32_t mcu);
  // Row r of the MCU row's MCUs first .. first + count - 1, out at the first one's pixels.
  void convertRow(uint8_t* out, int32_t r, int32_t first, int32_t count) const;
  void convertGrey(uint8_t* out, int32_t r, int32_t first, int32_t count) const;
  void convertH1V1(uint8_t* out, int32_t r, int32_t first, int32_t count) const;
  void convertH2V1(uint8_t* out, int32_t r, int32_t first, int32_t count) const;
  void convertExpanded(uint8_t* out, int32_t r, int32_t first, int32_t count) const;
  void convertH1V2(uint8_t* out0, uint8_t* out1, int32_t r) const;
  // Eight pixels of the three components' 16-bit samples as RGBA.
  void storeColour(uint8_t* out, __m128i c0, __m128i c1, __m128i c2) const;

  // Frequency-domain chroma upsampling (jpegload_upsample.cpp).
  void idctExpandedMcu(int32_t mcu);
};

// One 8 x 8 block of dequantised coefficients (natural order) to 64 clamped samples.
void jpegIdct(const int16_t* coefficients, uint8_t* destination, int32_t blockMaxZag);
// The same for a block whose non-zero coefficients lie in the top-left 4 x 4; it reads
// only the first four rows (32 coefficients).
void jpegIdct4x4(const int16_t* coefficients, uint8_t* destination);
// count consecutive blocks, with the AVX2 pair transforms where avx2 is set: the same bytes.
void jpegIdctBlocks(const int16_t* coefficients, uint8_t* destination, const int32_t* blockMaxZag,
                    int32_t count, bool avx2);

}  // namespace tinct::codecs
