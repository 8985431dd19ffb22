// The state chunk the host keeps in its project files.
#include <cstring>

#include "vexel/client/client.h"
#include "vexel/client/params.h"
#include "vexel/client/preset.h"
#include "vexel/core/bytes.h"

namespace vexel::client {

namespace {

constexpr uint32_t kChunkMagic = 0x0B20BA92;  // written big-endian: 0B 20 BA 92

uint32_t floatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

}  // namespace

void PresetBank::writeStateChunk(Vec<uint8_t>& out) const {
  const PluginVersion& v = client_.info().publicVersion;
  writeBE(out, kChunkMagic);
  writeLE(out, 0);  // chunk version
  writeLE(out, 0);  // reserved
  writeLE(out, uint32_t(v.major) << 16 | uint32_t(v.minor) << 8 | uint32_t(v.patch));
  writeLE(out, uint32_t(current_));
  writeLE(out, uint32_t(client_.parameterCount()));
  for (size_t i = 0; i < client_.parameterCount(); ++i)
    writeLE(out, floatBits(float(client_.parameter(i)->getNormalized())));
}

int32_t checkStateChunkHeader(ByteReader& in) {
  if (!in.require(16) || in.readBE32() != kChunkMagic) {
    in.fail();
    return -1;
  }
  const int32_t version = in.readLE32Signed();
  if (version > 0) {
    in.fail();
    return -1;
  }
  in.skip(8);  // reserved word and plug-in version
  return version;
}

void PresetBank::loadStateChunk(const uint8_t* bytes, size_t size) {
  ByteReader in(bytes, size);
  checkStateChunkHeader(in);
  const int32_t index = in.readLE32Signed();
  if (in.failed() || !validIndex(index)) return;
  current_ = index;  // the preset itself is not applied: the chunk's values are
  loadParameterValues(in);
}

void PresetBank::loadParameterValues(ByteReader& in) {
  const int32_t count = in.readLE32Signed();
  if (in.failed()) return;
  for (int32_t i = 0; i < count; ++i) {
    const float value = in.readFloatLE();
    if (in.failed()) return;  // a chunk cut short keeps what was applied before the cut
    // Values beyond the parameters are read and dropped. Non-finite values are left
    // to the parameter, which keeps its value for NaN and clamps infinities.
    if (size_t(i) < client_.parameterCount()) client_.parameter(size_t(i))->setFromHost(double(value));
  }
}

}  // namespace vexel::client
