#include "vexel/client/listenergroup.h"

namespace vexel::client {

void ListenerGroup::listen(Parameter& param, IParameterListener* listener) {
  entries_.push({&param, listener});
  if (!held_) param.addListener(listener);
}

void ListenerGroup::unlisten(Parameter& param, IParameterListener* listener) {
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    if (entries_[i].param != &param || entries_[i].listener != listener) continue;
    if (!held_) param.removeListener(listener);
    // Shifted, not swapped: a later attach registers in the order of the first.
    for (size_t k = i + 1; k < n; ++k) entries_[k - 1] = entries_[k];
    entries_.popBack();
    return;
  }
}

void ListenerGroup::hold() { held_ = true; }

void ListenerGroup::attach() {
  if (!held_) return;
  held_ = false;
  for (const Entry& e : entries_) e.param->addListener(e.listener);
  // By index: a notice may make its widget listen to more.
  for (size_t i = 0; i < entries_.size(); ++i) entries_[i].listener->onParameterChanged(entries_[i].param);
}

void ListenerGroup::detach() {
  if (held_) return;
  held_ = true;
  for (const Entry& e : entries_) e.param->removeListener(e.listener);
}

}  // namespace vexel::client
