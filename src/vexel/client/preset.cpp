/*
 * Copies normalized values between the client's parameters and its presets. Applying a preset goes
 * through setFromHost, so a parameter in an open GUI gesture keeps its value. The bank owns its
 * presets and destroys them with itself.
 */
#include "vexel/client/preset.h"

#include <cstdlib>
#include <cstring>

#include "vexel/client/client.h"
#include "vexel/client/params.h"
#include "vexel/core/alloc.h"
#include "vexel/core/object.h"

namespace vexel::client {

Preset::~Preset() {
  std::free(name_);
  values_.release();
}

void Preset::setName(const char* text, size_t length) {
  char* copy = static_cast<char*>(mallocOrDie(checkedAdd(length, 1)));
  if (length > 0) std::memcpy(copy, text, length);
  copy[length] = '\0';
  // Freed only after the copy is made, so text may point into the present name.
  std::free(name_);
  name_ = copy;
  nameLength_ = length;
}

Text Preset::name() const { return name_ ? Text{nameLength_, name_} : kEmptyText; }

void Preset::applyToClient(Client& client) const {
  for (size_t i = 0; i < client.parameterCount(); ++i) {
    Parameter* p = client.parameter(i);
    // A preset with fewer values than the client has parameters sets the rest to their defaults.
    p->setFromHost(i < values_.size() ? double(values_[i]) : p->getNormalizedDefault());
  }
}

Preset* makeDefaultPreset(Client& client) {
  Preset* preset = createObject<Preset>();
  preset->setName("Default", 7);
  Vec<float>& values = preset->values();
  values.resize(client.parameterCount());
  for (size_t i = 0; i < client.parameterCount(); ++i) values[i] = float(client.parameter(i)->getNormalizedDefault());
  return preset;
}

PresetBank::PresetBank(Client& client, Vec<Preset*> presets) : presets_(static_cast<Vec<Preset*>&&>(presets)), client_(client) {}

PresetBank::~PresetBank() {
  for (Preset* p : presets_) destroyObject(p);
  presets_.release();
}

void PresetBank::selectFromHost(int32_t index) {
  if (!validIndex(index)) return;
  presets_[size_t(index)]->applyToClient(client_);
}

void PresetBank::loadPreset(int32_t index) {
  if (!validIndex(index)) return;
  if (validIndex(current_)) {
    Vec<float>& saved = presets_[size_t(current_)]->values();
    const size_t n = client_.parameterCount();
    if (saved.size() < n) saved.resize(n);
    // Saved before the new preset is applied, which would overwrite the live values. Reloading the
    // current preset therefore writes the live values into it and applies those, rather than
    // reverting them.
    for (size_t i = 0; i < n; ++i) saved[i] = float(client_.parameter(i)->getNormalized());
  }
  presets_[size_t(index)]->applyToClient(client_);
  current_ = index;
}

}  // namespace vexel::client
