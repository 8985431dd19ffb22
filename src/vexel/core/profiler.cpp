/*
 * Records timed events as JSON text in one buffer per thread and joins the buffers into a single
 * array on request. A thread finds its buffer through a thread-local slot, so the lock is taken
 * only to register a new buffer and to walk the list. The first toBytes call fixes the output, and
 * events recorded later do not appear in it. The lock guards the list and not the texts, which is
 * why recording must have stopped by then.
 */
#include "vexel/core/profiler.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vexel/core/convert.h"
#include "vexel/core/platform.h"

namespace vexel {

namespace {

// Ids start at 1 because an unused thread slot holds 0, which must match no profiler.
constinit std::atomic<uint64_t> g_nextProfilerId{1};

// The calling thread's record for the profiler with this id; plain data, so nothing
// runs at thread start or exit.
struct ThreadSlot {
  uint64_t profilerId;
  TraceProfiler::ThreadEvents* events;
};
constinit thread_local ThreadSlot t_slot{0, nullptr};

void append(Vec<uint8_t>& out, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) out.push(uint8_t(text[i]));
}
void append(Vec<uint8_t>& out, const char* text) { append(out, text, std::strlen(text)); }

// A JSON string body: quotes, backslashes and control characters escaped.
void appendEscaped(Vec<uint8_t>& out, const char* text) {
  for (const char* p = text; *p; ++p) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, are copied and not taken for control
    // characters.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out.push('\\');
      out.push(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      append(out, escape);
    } else {
      out.push(c);
    }
  }
}

}  // namespace

TraceProfiler::TraceProfiler()
    : id_(g_nextProfilerId.fetch_add(1, std::memory_order_relaxed)),
      counterFrequency_(platform::performanceFrequency()) {
  lock_.create();
}

TraceProfiler::~TraceProfiler() {
  for (ThreadEvents* events : threads_) {
    events->~ThreadEvents();
    std::free(events);
  }
  lock_.destroy();
}

TraceProfiler::ThreadEvents& TraceProfiler::eventsOfThisThread() {
  // Compared by id and not by address: a new profiler can occupy the memory of a destroyed one,
  // whose events pointer the slot may still hold.
  if (t_slot.profilerId != id_) {
    auto* events = new (mallocOrDie(sizeof(ThreadEvents))) ThreadEvents{Vec<uint8_t>(), "none", platform::currentThreadId()};
    t_slot = ThreadSlot{id_, events};
    LockGuard guard(lock_);
    threads_.push(events);
  }
  return *t_slot.events;
}

void TraceProfiler::record(const char* name, char phase) {
  ThreadEvents& events = eventsOfThisThread();
  double seconds = double(platform::performanceCounter()) / double(counterFrequency_);
  // Time stamps are in microseconds: a counter of 25000000 at 10000000 ticks per second is 2.5 s
  // and gives 2500000.
  int64_t ts = saturateToInt64(seconds * 1000000.0);
  Vec<uint8_t>& out = events.text;
  if (out.size() != 0) append(out, ",\n");
  append(out, "{ ");
  if (name) {
    append(out, "\"name\": \"");
    appendEscaped(out, name);
    append(out, "\", \"cat\": \"");
    appendEscaped(out, events.category);
    append(out, "\", ");
  }
  char tail[96];
  int length = std::snprintf(tail, sizeof tail, "\"ph\": \"%c\", \"pid\": 0, \"tid\": %" PRIu64 ", \"ts\": %" PRId64 " }",
                             phase, events.threadId, ts);
  // snprintf returns the untruncated length, so it is capped to the characters really in the
  // buffer.
  if (length > 0) append(out, tail, size_t(length) < sizeof tail ? size_t(length) : sizeof tail - 1);
}

IProfiler& TraceProfiler::category(const char* name) {
  // Only the pointer is kept, so the name must outlive the thread's later events.
  eventsOfThisThread().category = name;
  return *this;
}

IProfiler& TraceProfiler::instant(const char* name) {
  record(name, 'i');
  return *this;
}

IProfiler& TraceProfiler::begin(const char* name) {
  record(name, 'B');
  return *this;
}

IProfiler& TraceProfiler::end() {
  record(nullptr, 'E');
  return *this;
}

std::string_view TraceProfiler::toBytes() {
  if (!finished_) {
    output_.clear();
    append(output_, "[");
    bool first = true;
    {
      LockGuard guard(lock_);
      for (ThreadEvents* events : threads_) {
        if (events->text.size() == 0) continue;  // a thread that only set its category
        if (!first) append(output_, ",\n");
        first = false;
        for (uint8_t byte : events->text) output_.push(byte);
      }
    }
    append(output_, "]");
    finished_ = true;
  }
  return std::string_view(reinterpret_cast<const char*>(output_.data()), output_.size());
}

}  // namespace vexel
