#pragma once
// Presets (named sets of normalized parameter values), the client's bank of them,
// the reader of the FXB bank layout and the state chunk the host keeps.
#include <cstddef>
#include <cstdint>

#include "vexel/client/text.h"
#include "vexel/core/bytereader.h"
#include "vexel/core/vec.h"

namespace vexel::client {

class Client;

class Preset {
 public:
  Preset() = default;
  Preset(const Preset&) = delete;
  Preset& operator=(const Preset&) = delete;
  ~Preset();

  // Stores an owned, NUL-terminated copy.
  void setName(const char* text, size_t length);
  Text name() const;

  // Normalized values in parameter index order.
  Vec<float>& values() { return values_; }
  const Vec<float>& values() const { return values_; }

  // Sets every parameter from the host side; a missing value gives the default.
  void applyToClient(Client& client) const;

 private:
  char* name_ = nullptr;
  size_t nameLength_ = 0;
  Vec<float> values_;
};

// "Default", holding every parameter's normalized default.
Preset* makeDefaultPreset(Client& client);

// Reads an FXB bank whose identifier equals the client's pluginUniqueID, at most
// maxCount programs (-1: all). On failure the presets read before the fault stay in
// `out` and false is returned.
bool readPresetBankFXB(const uint8_t* bytes, size_t size, Client& client, int32_t maxCount, Vec<Preset*>& out);

class PresetBank {
 public:
  PresetBank(Client& client, Vec<Preset*> presets);
  PresetBank(const PresetBank&) = delete;
  PresetBank& operator=(const PresetBank&) = delete;
  ~PresetBank();

  int32_t count() const { return int32_t(presets_.size()); }
  Preset* preset(int32_t index) const { return presets_[size_t(index)]; }
  int32_t currentIndex() const { return current_; }

  // The host's selection: applies the preset and nothing else (the current index stays).
  void selectFromHost(int32_t index);
  // The console's load: keeps the live values in the current preset, applies the
  // chosen one and makes it current.
  void loadPreset(int32_t index);

  // Appends magic 0B 20 BA 92, version 0, a zero word, the plug-in version, the current
  // preset index, the parameter count and every normalized value (little-endian).
  void writeStateChunk(Vec<uint8_t>& out) const;
  // Applies a chunk from a project file; anything malformed stops the load and keeps
  // what was applied before it.
  void loadStateChunk(const uint8_t* bytes, size_t size);
  // The count and the values; stops at the first short read.
  void loadParameterValues(ByteReader& in);

 private:
  bool validIndex(int32_t index) const { return index >= 0 && index < count(); }

  Vec<Preset*> presets_;
  Client& client_;
  int32_t current_ = 0;
};

// Reads the 16-byte chunk header: returns the chunk version (0 or negative), or -1
// with the reader failed when the header is short, foreign or of a newer version.
int32_t checkStateChunkHeader(ByteReader& in);

}  // namespace vexel::client
