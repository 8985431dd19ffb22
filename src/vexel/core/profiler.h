#pragma once
// Optional instrumentation: timed events per thread, produced as a Trace Event Format
// JSON array that trace viewers read. Graphics code talks to IProfiler; NullProfiler
// records nothing.
#include <cstdint>
#include <string_view>

#include "vexel/core/sync.h"
#include "vexel/core/vec.h"

namespace vexel {

class IProfiler {
 public:
  virtual ~IProfiler() = default;
  // Category of the calling thread's later events ("none" until set).
  virtual IProfiler& category(const char* name) = 0;
  virtual IProfiler& instant(const char* name) = 0;
  virtual IProfiler& begin(const char* name) = 0;
  virtual IProfiler& end() = 0;
  // The JSON text, built on the first call (when no other thread is still recording)
  // and returned unchanged afterwards; owned by the profiler.
  virtual std::string_view toBytes() = 0;
};

class NullProfiler final : public IProfiler {
 public:
  IProfiler& category(const char*) override { return *this; }
  IProfiler& instant(const char*) override { return *this; }
  IProfiler& begin(const char*) override { return *this; }
  IProfiler& end() override { return *this; }
  std::string_view toBytes() override { return {}; }
};

class TraceProfiler final : public IProfiler {
 public:
  TraceProfiler();
  ~TraceProfiler() override;
  TraceProfiler(const TraceProfiler&) = delete;
  TraceProfiler& operator=(const TraceProfiler&) = delete;

  IProfiler& category(const char* name) override;
  IProfiler& instant(const char* name) override;
  IProfiler& begin(const char* name) override;
  IProfiler& end() override;
  std::string_view toBytes() override;

  // One per thread that used this profiler; written only by its own thread.
  struct ThreadEvents {
    Vec<uint8_t> text;
    const char* category;
    uint64_t threadId;
  };

 private:
  ThreadEvents& eventsOfThisThread();
  void record(const char* name, char phase);

  const uint64_t id_;  // tells this profiler's per-thread records from an earlier one's
  bool finished_ = false;
  int64_t counterFrequency_;
  Vec<ThreadEvents*> threads_;  // in registration order, guarded by lock_
  Vec<uint8_t> output_;
  LazyMutex lock_;
};

}  // namespace vexel
