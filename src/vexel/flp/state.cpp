// The state blob the host keeps in its projects: "VFL0", the payload length, then the
// client's state chunk.
#include <cstring>

#include "vexel/client/preset.h"
#include "vexel/core/bytes.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/flp/client.h"

namespace vexel::flp {

namespace {
constexpr uint8_t kBlobMagic[4] = {'V', 'F', 'L', '0'};
constexpr size_t kBlobHeaderSize = 8;
}  // namespace

void FLPCLient::transferStateEntry(TFruityPlug* plug, IStream* stream, int32_t save) {
  FPControl guard;
  self(plug)->transferState(stream, save != 0);
}

void FLPCLient::transferState(IStream* stream, bool save) {
  if (!stream) return;
  if (save) {
    saveState(stream);
  } else {
    loadState(stream);
  }
}

void FLPCLient::saveState(IStream* stream) {
  stateBuffer_.clear();
  for (uint8_t b : kBlobMagic) stateBuffer_.push(b);
  writeLE(stateBuffer_, 0);  // length, filled in below
  client_->presetBank().writeStateChunk(stateBuffer_);
  const uint32_t payload = uint32_t(stateBuffer_.size() - kBlobHeaderSize);
  for (int i = 0; i < 4; ++i) stateBuffer_[4 + size_t(i)] = uint8_t(payload >> (8 * i));
  uint32_t written = 0;
  // The host keeps whatever arrives; a failed write has no one to be reported to.
  stream->methods->write(stream, stateBuffer_.data(), uint32_t(stateBuffer_.size()), &written);
}

void FLPCLient::loadState(IStream* stream) {
  uint8_t header[kBlobHeaderSize];
  uint32_t got = 0;
  if (stream->methods->read(stream, header, sizeof header, &got) < 0 || got < sizeof header) return;
  if (std::memcmp(header, kBlobMagic, 4) != 0) return;
  const uint32_t payload = readLE32(header + 4);
  // The length comes from a project file: it sizes an allocation only within the cap.
  if (payload == 0 || payload > kMaxStatePayload) return;
  stateBuffer_.resize(payload);
  got = 0;
  if (stream->methods->read(stream, stateBuffer_.data(), payload, &got) < 0 || got < payload) return;
  client_->presetBank().loadStateChunk(stateBuffer_.data(), payload);
}

}  // namespace vexel::flp
