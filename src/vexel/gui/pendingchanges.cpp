#include "vexel/gui/pendingchanges.h"

#include <bit>

#include "vexel/client/params.h"

namespace vexel::gui {

PendingChange::PendingChange(PendingChanges& list) : list_(list) { list_.add(this); }

PendingChange::~PendingChange() { list_.remove(this); }

void PendingChange::raise() {
  // The watch's flag first: a tick that clears the list's flag and then misses this one
  // leaves the list's flag set for the next tick.
  raised_.store(true, std::memory_order_seq_cst);
  list_.anyRaised_.store(true, std::memory_order_seq_cst);
}

bool ValueNotices::changed(const client::Parameter& p) {
  const uint64_t bits = std::bit_cast<uint64_t>(p.getNormalized());
  if (lastBits_.exchange(bits, std::memory_order_acq_rel) == bits) return false;
  count_.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

void PendingChanges::add(PendingChange* watch) { watches_.push(watch); }

void PendingChanges::remove(PendingChange* watch) {
  const size_t n = watches_.size();
  for (size_t i = 0; i < n; ++i) {
    if (watches_[i] != watch) continue;
    // Shifted, not swapped: watches settle in the order they were made.
    for (size_t k = i + 1; k < n; ++k) watches_[k - 1] = watches_[k];
    watches_.popBack();
    return;
  }
}

void PendingChanges::settle() {
  if (!anyRaised_.exchange(false, std::memory_order_seq_cst)) return;
  // By index: a settle that makes a widget stays safe.
  for (size_t i = 0; i < watches_.size(); ++i) {
    PendingChange* w = watches_[i];
    if (w->raised_.exchange(false, std::memory_order_seq_cst)) w->settle();
  }
}

void PendingChanges::afterFrame() {
  for (size_t i = 0; i < watches_.size(); ++i) watches_[i]->afterFrame();
}

}  // namespace vexel::gui
