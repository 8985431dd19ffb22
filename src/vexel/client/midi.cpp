/*
 * Orders MIDI messages by frame in a binary heap whose root sits at index 1, so the children of i
 * are 2i and 2i + 1. push appends an entry and sifts it up; pop moves the last entry to the root
 * and sifts it down. Insertion numbers keep messages of equal offset in arrival order.
 */
#include "vexel/client/midi.h"

#include <utility>

#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"

namespace vexel::client {

MidiQueue::MidiQueue() {
  heap_.reserve(3);
  clear();
}

void MidiQueue::clear() {
  frameBase_ = 0;
  insertionCounter_ = 0;
  // Slot 0 stays as filler, so the first push after a clear lands at index 1, the root.
  heap_.resize(1);
  heap_[0] = Entry{};
}

void MidiQueue::advanceFrameBase(int32_t frames) { frameBase_ = wrappingAdd(frameBase_, frames); }

bool MidiQueue::before(const Entry& a, const Entry& b) {
  if (a.message.offset != b.message.offset) return a.message.offset < b.message.offset;
  // The counter is cleared only with the queue, so two entries can never tie.
  if (a.insertion == b.insertion) fatalTrap("MIDI queue holds two entries of the same order");
  return a.insertion < b.insertion;
}

void MidiQueue::push(const MidiMessage& message) {
  heap_.push(Entry{message, insertionCounter_});
  insertionCounter_ = wrappingAdd(insertionCounter_, 1);
  siftUp(heap_.size() - 1);
}

MidiMessage MidiQueue::pop() {
  MidiMessage top = heap_[1].message;
  heap_[1] = heap_.back();
  heap_.popBack();
  // Popping the only entry leaves length 1, with no root to sift.
  if (heap_.size() > 1) siftDown(1);
  return top;
}

void MidiQueue::siftUp(size_t i) {
  while (i > 1 && before(heap_[i], heap_[i / 2])) {
    std::swap(heap_[i], heap_[i / 2]);
    i /= 2;
  }
}

void MidiQueue::siftDown(size_t i) {
  const size_t n = heap_.size();
  for (;;) {
    size_t smallest = i;
    size_t left = 2 * i, right = 2 * i + 1;
    if (left < n && before(heap_[left], heap_[smallest])) smallest = left;
    if (right < n && before(heap_[right], heap_[smallest])) smallest = right;
    if (smallest == i) return;
    std::swap(heap_[i], heap_[smallest]);
    i = smallest;
  }
}

}  // namespace vexel::client
