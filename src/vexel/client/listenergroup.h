#pragma once
// The parameter listeners of one editor, registered and removed together. While the group
// is held, listen only records the pair: the controls being built get no notice from a
// host thread until the whole editor exists and attach registers them all.
#include <cstddef>

#include "vexel/client/params.h"
#include "vexel/core/vec.h"

namespace vexel::client {

// UI thread only; the parameters' own locks guard the lists the notices walk.
class ListenerGroup {
 public:
  ListenerGroup() = default;
  ListenerGroup(const ListenerGroup&) = delete;
  ListenerGroup& operator=(const ListenerGroup&) = delete;

  // Records the pair, and registers it at once unless the group is held.
  void listen(Parameter& param, IParameterListener* listener);
  // Forgets the first matching pair and removes it from the parameter.
  void unlisten(Parameter& param, IParameterListener* listener);

  // From now on listen only records, until attach.
  void hold();
  // Registers every recorded pair, then gives each listener one notice of its parameter
  // for whatever changed while the group was held.
  void attach();
  // Removes every recorded pair from its parameter and holds the group: once it returns,
  // no notice reaches any of the listeners.
  void detach();

  bool isHeld() const { return held_; }
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    Parameter* param;
    IParameterListener* listener;
  };
  Vec<Entry> entries_;
  bool held_ = false;
};

}  // namespace vexel::client
