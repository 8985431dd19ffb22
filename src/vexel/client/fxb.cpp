// Reader of banks in the VST 2 FXB layout, as the factory presets are stored.
#include <cstring>

#include "vexel/client/client.h"
#include "vexel/client/preset.h"
#include "vexel/core/bytereader.h"
#include "vexel/core/object.h"

namespace vexel::client {

namespace {

constexpr size_t kReservedBytes = 128;
constexpr size_t kNameBytes = 28;

// The chunk-size field is the one little-endian field of the layout; a positive size
// skips that many bytes.
void skipChunkSize(ByteReader& in) {
  const int32_t size = in.readLE32Signed();
  if (size > 0) in.skip(size_t(size));
}

// Reads one program into a preset that starts from the parameters' defaults.
Preset* readProgram(ByteReader& in, Client& client, const uint8_t (&bankId)[4]) {
  in.expectTag("CcnK");
  skipChunkSize(in);
  in.expectTag("FxCk");
  if (in.readBE32() != 1) in.fail();
  uint8_t id[4] = {};
  in.readBytes(id, 4);
  if (std::memcmp(id, bankId, 4) != 0) in.fail();
  in.skip(4);  // identifier version
  const int32_t valueCount = in.readBE32Signed();
  if (valueCount < 0) in.fail();
  char name[kNameBytes] = {};
  in.readBytes(name, kNameBytes);
  if (in.failed()) return nullptr;

  Preset* preset = makeDefaultPreset(client);
  const void* zero = std::memchr(name, 0, kNameBytes);
  preset->setName(name, zero ? size_t(static_cast<const char*>(zero) - name) : kNameBytes);
  const size_t params = client.parameterCount();
  const size_t read = size_t(valueCount) < params ? size_t(valueCount) : params;
  for (size_t i = 0; i < read; ++i) preset->values()[i] = in.readFloatBE();
  if (size_t(valueCount) > params) in.skip((size_t(valueCount) - params) * 4);  // at most 2^33: no overflow
  if (in.failed()) {
    destroyObject(preset);
    return nullptr;
  }
  return preset;
}

}  // namespace

bool readPresetBankFXB(const uint8_t* bytes, size_t size, Client& client, int32_t maxCount, Vec<Preset*>& out) {
  ByteReader in(bytes, size);
  in.expectTag("CcnK");
  skipChunkSize(in);
  in.expectTag("FxBk");
  in.skip(4);  // format version
  uint8_t bankId[4] = {};
  in.readBytes(bankId, 4);
  if (std::memcmp(bankId, client.info().pluginUniqueID, 4) != 0) in.fail();
  in.skip(4);  // identifier version
  const int32_t programs = in.readBE32Signed();
  const int32_t count = maxCount == -1 || programs < maxCount ? programs : maxCount;
  if (count <= 0) in.fail();
  in.skip(kReservedBytes);
  for (int32_t i = 0; i < count && !in.failed(); ++i) {
    if (Preset* preset = readProgram(in, client, bankId)) out.push(preset);
  }
  return !in.failed();
}

}  // namespace vexel::client
