#pragma once
// Parameter notices held for the UI thread's tick. A host may change a parameter far more
// often than the editor draws; a notice only raises a flag, from whatever thread made the
// change, and the tick settles every raised flag once. However many changes come between
// two ticks, a control looks at its parameter once and redraws at most once.
#include <atomic>
#include <cstdint>

#include "vexel/core/vec.h"

namespace vexel::client {
class Parameter;
}

namespace vexel::gui {

class PendingChanges;

class PendingChange {
 public:
  // Construction and destruction on the UI thread; a watch leaves the list before the
  // list's owner goes, and no notice may reach it once it is destroyed.
  explicit PendingChange(PendingChanges& list);
  PendingChange(const PendingChange&) = delete;
  PendingChange& operator=(const PendingChange&) = delete;

  // Any thread.
  void raise();

 protected:
  ~PendingChange();
  // UI thread, at the first tick after one or more raises.
  virtual void settle() = 0;
  // UI thread, after every frame has drawn.
  virtual void afterFrame() {}

 private:
  friend class PendingChanges;
  PendingChanges& list_;
  std::atomic<bool> raised_{false};
};

// Tells value-changing notices of one parameter from repeats of the same value, so that a
// host that sends one value over and over costs nothing beyond the notice itself.
class ValueNotices {
 public:
  // Any thread, from the listener's notice: true when the normalized value differs from
  // the one the previous notice saw.
  bool changed(const client::Parameter& p);
  // How many changing notices came so far.
  uint32_t count() const { return count_.load(std::memory_order_acquire); }

 private:
  // No normalized value has these bits (a NaN that no conversion makes), so the first
  // notice counts as a change.
  static constexpr uint64_t kNoValue = ~uint64_t(0);
  std::atomic<uint64_t> lastBits_{kNoValue};
  std::atomic<uint32_t> count_{0};
};

// The context's list of watches; the editor root settles it at each tick.
class PendingChanges {
 public:
  PendingChanges() = default;
  PendingChanges(const PendingChanges&) = delete;
  PendingChanges& operator=(const PendingChanges&) = delete;

  // UI thread: each raised watch settles once, in the order the watches were made.
  void settle();
  // UI thread, once a frame has drawn.
  void afterFrame();
  size_t size() const { return watches_.size(); }

 private:
  friend class PendingChange;
  void add(PendingChange* watch);
  void remove(PendingChange* watch);

  Vec<PendingChange*> watches_;
  std::atomic<bool> anyRaised_{false};
};

}  // namespace vexel::gui
