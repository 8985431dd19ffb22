/*
 * Turns gzip-packed .xp art into console cells, caches the result and draws chosen layers into the
 * grid. printXP hashes the data with the palette, looks the key up, decodes on a miss and then
 * draws at the cursor. The decoder inflates into a buffer kept between calls, measures the layers,
 * then fills one cell array in which unset cells stay transparent. Cells hold palette indices
 * instead of RGB, so the same art under another palette needs its own decode. releaseArt frees the
 * cache, the inflate state and the buffer.
 */
#include "halverd/textmode_art.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "halverd/textmode.h"
#include "vexel/core/alloc.h"
#include "vexel/core/bytereader.h"
#include "vexel/core/bytes.h"

namespace halverd {

// No entry equals kXPTransparent (0xFFFF), so a decoded glyph cannot be mistaken for a hole in the
// art.
const uint32_t cp437ToUnicode[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

namespace {

constexpr size_t kGzipHeaderBytes = 10;
constexpr size_t kGzipTrailerBytes = 8;
// Four bytes of glyph code, then R, G, B of the foreground and R, G, B of the background.
constexpr size_t kXPCellBytes = 10;
constexpr int32_t kMaxXPLayers = 9;

voidpf zallocOrDie(voidpf, uInt items, uInt size) { return vexel::mallocOrDie(vexel::checkedMul(items, size)); }
void zfree(voidpf, voidpf p) { std::free(p); }

// Pure magenta as a background marks a cell that lets the grid show through.
bool isTransparent(uint8_t r, uint8_t g, uint8_t b) { return r == 255 && g == 0 && b == 255; }

}  // namespace

uint32_t hashXPKey(const uint8_t* data, size_t length, const RGBA8* palette) {
  uint32_t h = 0x811C9DC5u;
  auto mix = [&h](uint8_t byte) { h = (h ^ byte) * 16777619u; };
  for (size_t i = 0; i < length; ++i) mix(data[i]);
  for (int32_t i = 0; i < kPaletteSize; ++i) {
    mix(palette[i].r), mix(palette[i].g), mix(palette[i].b), mix(palette[i].a);
  }
  return h;
}

uint8_t nearestPaletteIndex(uint8_t r, uint8_t g, uint8_t b, const RGBA8* palette) {
  int32_t best = -1;
  uint8_t index = 0;
  for (int32_t i = 0; i < kPaletteSize; ++i) {
    const int32_t dr = r - palette[i].r, dg = g - palette[i].g, db = b - palette[i].b;
    const int32_t d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    // The strict comparison keeps the lower index on a tie; -1 means nothing has been compared
    // yet.
    if (best < 0 || d < best) {
      best = d;
      index = uint8_t(i);
      if (d == 0) break;
    }
  }
  return index;
}

// cellCount is the capacity, not the current size: a smaller image reuses the block and its old
// contents. A zero count still allocates one cell, so cells is not null afterwards.
void XPImage::resize(int32_t layerCount, int32_t newWidth, int32_t newHeight) {
  const size_t count = size_t(layerCount) * size_t(newWidth) * size_t(newHeight);
  if (cellCount < count || cells == nullptr) {
    std::free(cells);
    cells = static_cast<XPCell*>(vexel::mallocOrDie(vexel::checkedMul(count ? count : 1, sizeof(XPCell))));
    std::fill_n(cells, count, XPCell{kXPTransparent, 0});
    cellCount = count;
  }
  layers = layerCount;
  width = newWidth;
  height = newHeight;
}

void TextConsole::printXP(const uint8_t* data, size_t length, int32_t layerMask) {
  const uint32_t key = hashXPKey(data, length, palette_);
  bool added = false;
  XPImage& image = findOrAddXP(key, added);
  if (added) decodeGzipXP(data, length, image);  // a failure leaves the image empty, cached
  drawXP(image, layerMask);
}

// Sets added only on a miss, so the caller must start it at false. The new entry is an empty
// image, which drawXP skips if decoding fails.
XPImage& TextConsole::findOrAddXP(uint32_t key, bool& added) {
  for (XPCacheEntry& e : artCache_) {
    if (e.key == key) return e.image;
  }
  artCache_.push({key, {0, 0, 0, nullptr, 0}});
  added = true;
  return artCache_.back().image;
}

bool TextConsole::decodeGzipXP(const uint8_t* data, size_t length, XPImage& image) {
  if (length < kGzipHeaderBytes + kGzipTrailerBytes || data[0] != 0x1F || data[1] != 0x8B || data[2] != 8) {
    return false;
  }
  // The stated size is trusted only up to the cap; a larger claim is refused, not allocated.
  const uint32_t statedSize = vexel::readLE32(data + length - 4);
  if (statedSize > kMaxXPInflatedBytes) return false;
  // The buffer only grows here, so it may hold bytes of earlier art past the end of this one.
  if (inflated_.size() < statedSize) inflated_.resize(statedSize);

  if (inflater_ == nullptr) {
    inflater_ = static_cast<z_stream*>(vexel::callocOrDie(1, sizeof(z_stream)));
    inflater_->zalloc = zallocOrDie;
    inflater_->zfree = zfree;
    // Negative window bits select raw deflate, because the gzip header and trailer are cut off by
    // hand.
    if (inflateInit2(inflater_, -MAX_WBITS) != Z_OK) vexel::fatalOutOfMemory();
  }
  if (inflateReset(inflater_) != Z_OK) vexel::fatalTrap("inflate state lost");
  const size_t streamBytes = length - kGzipHeaderBytes - kGzipTrailerBytes;
  if (streamBytes > UINT32_MAX) return false;
  inflater_->next_in = const_cast<Bytef*>(data + kGzipHeaderBytes);
  inflater_->avail_in = uInt(streamBytes);
  inflater_->next_out = inflated_.data();
  inflater_->avail_out = statedSize;
  // One call must reach the end of the stream; data that inflates to more than the stated size
  // runs out of output and fails.
  if (inflate(inflater_, Z_FINISH) != Z_STREAM_END) return false;
  // Bounds the reader to this art's own bytes, since the stream may end short of the stated size.
  const size_t produced = statedSize - inflater_->avail_out;

  vexel::ByteReader header(inflated_.data(), produced);
  header.readLE32();  // version
  const int32_t layerCount = header.readLE32Signed();
  if (layerCount < 1 || layerCount > kMaxXPLayers) return false;

  // The first pass only measures and validates, on a copy of the reader, so that the image can be
  // allocated once before the second pass rereads the layers.
  vexel::ByteReader firstPass = header;
  int32_t width = 0, height = 0;
  for (int32_t l = 0; l < layerCount; ++l) {
    const int32_t w = firstPass.readLE32Signed();
    const int32_t h = firstPass.readLE32Signed();
    width = std::max(width, w);
    height = std::max(height, h);
    if (w > 0 && h > 0) {
      // A layer must be backed by the bytes that were produced.
      const uint64_t bytes = uint64_t(w) * uint64_t(h) * kXPCellBytes;
      if (bytes > firstPass.remaining()) return false;
      firstPass.skip(size_t(bytes));
    }
  }
  // Each side may reach 2^31 - 1 from an empty layer, so the product is bounded before it is scaled.
  if (width > 0 && height > 0 && uint64_t(width) * uint64_t(height) > uint64_t(kMaxXPImageCells / layerCount)) {
    return false;
  }
  // Layers share the largest width and the largest height: 4 x 2 and 3 x 5 layers give a 4 x 5
  // image.
  image.resize(layerCount, width, height);

  vexel::ByteReader cells = header;
  for (int32_t l = 0; l < layerCount; ++l) {
    const int32_t w = cells.readLE32Signed();
    const int32_t h = cells.readLE32Signed();
    if (w <= 0 || h <= 0) continue;
    // The art stores cells column by column, while the image is row by row.
    for (int32_t x = 0; x < w; ++x) {
      for (int32_t y = 0; y < h; ++y) {
        uint8_t c[kXPCellBytes] = {};
        cells.readBytes(c, kXPCellBytes);
        // The cell keeps the transparent value that resize gave it.
        if (isTransparent(c[7], c[8], c[9])) continue;
        const uint8_t fg = nearestPaletteIndex(c[4], c[5], c[6], palette_);
        const uint8_t bg = nearestPaletteIndex(c[7], c[8], c[9], palette_);
        // Uses the shared size, not the layer's own: in a 4 x 5 image, layer 1 at (2, 3) is (3 +
        // 5) * 4 + 2 = 34. Background 2 and foreground 15 pack to 0x2F.
        image.cells[size_t(y + l * height) * size_t(width) + size_t(x)] = {cp437ToUnicode[c[0]], uint8_t(bg << 4 | fg)};
      }
    }
  }
  return true;
}

void TextConsole::releaseArt() {
  inflated_.release();
  if (inflater_) {
    // inflateEnd frees zlib's inner state through zfree, so it must run before the stream struct
    // goes.
    inflateEnd(inflater_);
    std::free(inflater_);
    inflater_ = nullptr;
  }
  // XPImage has no destructor, so its cells must be freed before the entries are dropped.
  for (XPCacheEntry& e : artCache_) std::free(e.image.cells);
  artCache_.release();
}

void TextConsole::drawXP(const XPImage& image, int32_t layerMask) {
  if (image.layers <= 0 || image.width <= 0 || image.height <= 0) return;
  TextStyle& s = top();
  // 64-bit copies keep column + x and row + y from overflowing when the cursor is far outside the
  // grid.
  const int64_t column = s.column, row = s.row;
  for (int32_t l = 0; l < image.layers; ++l) {
    // Bit l selects layer l, so a mask of 5 draws layers 0 and 2, and -1 draws them all. Higher
    // layers overwrite lower ones.
    if (((uint32_t(layerMask) >> l) & 1) == 0) continue;
    for (int32_t y = 0; y < image.height; ++y) {
      for (int32_t x = 0; x < image.width; ++x) {
        const XPCell& c = image.cells[size_t(y + l * image.height) * size_t(image.width) + size_t(x)];
        if (c.codePoint == kXPTransparent) continue;
        // Set before clipping, so the current style ends with the colours of the last opaque cell
        // visited, even one outside the grid. The cursor does not move.
        s.foreground = c.colours & 15;
        s.background = c.colours >> 4;
        const int64_t gx = column + x, gy = row + y;
        if (gx < 0 || gy < 0 || gx >= columns_ || gy >= rows_) continue;
        grid_[size_t(gy) * size_t(columns_) + size_t(gx)] = {c.codePoint, c.colours, s.style};
        cellsChanged_ = true;
      }
    }
  }
}

}  // namespace halverd
