// Every factory preset at four sample rates and four host block sizes, rendered and hashed
// bit for bit against recorded checksums: a rework for speed must leave every output sample
// exactly as it was. A mismatch prints the whole table as it now renders; a change that is
// meant to alter the output replaces render_checksums.inc with it and says why.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "halverd/engine_render.h"
#include "halverd/factory_bank.h"
#include "vexel/client/preset.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/core/object.h"

namespace halverd {
namespace {

using namespace halverd::testing;

constexpr int kRates[] = {44100, 48000, 96000, 192000};
constexpr int kBlocks[] = {1, 64, 128, 512};
constexpr int kRateCount = 4, kBlockCount = 4;

// [preset][rate][block], FNV-1a over the output's bit patterns, left then right.
#include "halverd/render_checksums.inc"

uint64_t fnv1a(uint64_t hash, const std::vector<float>& samples) {
  for (float s : samples) {
    uint32_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    for (int byte = 0; byte < 4; ++byte) hash = (hash ^ ((bits >> (8 * byte)) & 0xFFu)) * 0x100000001B3ull;
  }
  return hash;
}

// An eighth of a second of noise with a full-scale hit at the start and in the middle: the
// first chunk after a reset, the reverb's first passes through the tank and its feedback.
Stereo programme(int rate) {
  Stereo s = noise(size_t(rate / 8), 11);
  for (size_t i : {size_t(0), s.size() / 2}) s.left[i] = s.right[i] = 1.0f;
  return s;
}

uint64_t renderChecksum(int32_t preset, int rate, int block) {
  HalverdClient* c = vexel::client::createClient<HalverdClient>();
  c->presetBank().selectFromHost(preset);
  c->resetFromHost(double(rate), block, 2, 2);
  const Stereo out = render(*c, programme(rate), block);
  vexel::destroyObject(c);
  return fnv1a(fnv1a(0xCBF29CE484222325ull, out.left), out.right);
}

TEST(RenderChecksum, EveryPresetRateAndBlockSizeRendersTheRecordedBits) {
  vexel::FPControl fp;
  uint64_t actual[kFactoryPresetCount][kRateCount][kBlockCount];
  bool same = true;
  for (int32_t p = 0; p < kFactoryPresetCount; ++p)
    for (int r = 0; r < kRateCount; ++r)
      for (int b = 0; b < kBlockCount; ++b) {
        actual[p][r][b] = renderChecksum(p, kRates[r], kBlocks[b]);
        EXPECT_EQ(actual[p][r][b], kRenderChecksums[p][r][b])
            << "preset " << p << ", " << kRates[r] << " Hz, blocks of " << kBlocks[b];
        same = same && actual[p][r][b] == kRenderChecksums[p][r][b];
      }
  if (same) return;
  std::printf("The table as it now renders:\n");
  std::printf("constexpr uint64_t kRenderChecksums[%d][kRateCount][kBlockCount] = {\n", kFactoryPresetCount);
  for (int32_t p = 0; p < kFactoryPresetCount; ++p) {
    std::printf("    {");
    for (int r = 0; r < kRateCount; ++r)
      std::printf("{0x%016llXull, 0x%016llXull, 0x%016llXull, 0x%016llXull}%s", (unsigned long long)actual[p][r][0],
                  (unsigned long long)actual[p][r][1], (unsigned long long)actual[p][r][2],
                  (unsigned long long)actual[p][r][3], r + 1 < kRateCount ? ",\n     " : "");
    std::printf("},\n");
  }
  std::printf("};\n");
}

}  // namespace
}  // namespace halverd
