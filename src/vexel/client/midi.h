#pragma once
// MIDI messages inside the plug-in, and the queue that orders them by frame.
#include <cstdint>

#include "vexel/core/vec.h"

namespace vexel::client {

struct MidiMessage {
  int32_t offset;  // frames from the start of the buffer or call it belongs to
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
  uint8_t reserved;  // always 0
};
static_assert(sizeof(MidiMessage) == 8);

// Min-heap by frame offset, then by insertion order. The heap is 1-based: element 0
// of the storage is never part of it, so an empty queue has length 1.
class MidiQueue {
 public:
  MidiQueue();
  MidiQueue(const MidiQueue&) = delete;
  MidiQueue& operator=(const MidiQueue&) = delete;

  void push(const MidiMessage& message);
  bool empty() const { return heap_.size() <= 1; }
  size_t size() const { return heap_.size() - 1; }
  // Only when not empty.
  const MidiMessage& peek() const { return heap_[1].message; }
  MidiMessage pop();
  void clear();

  // Frames processed since the last clear; turns call-relative offsets into positions.
  int32_t frameBase() const { return frameBase_; }
  void advanceFrameBase(int32_t frames);

 private:
  struct Entry {
    MidiMessage message;
    int32_t insertion;
  };
  static_assert(sizeof(Entry) == 12);

  static bool before(const Entry& a, const Entry& b);
  void siftUp(size_t i);
  void siftDown(size_t i);

  int32_t frameBase_ = 0;
  int32_t insertionCounter_ = 0;
  Vec<Entry> heap_;
};

}  // namespace vexel::client
