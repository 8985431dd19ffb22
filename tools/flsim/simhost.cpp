/*
 * Plays the host side of a plug-in's call table and a COM-style stream, both in memory. The static
 * functions in each table receive only the raw object pointer; of() gets back to the C++ owner,
 * which works because the raw part is the first member of Object. Host calls are recorded under
 * mutex_ and handed out as copies, so a test can look while another thread calls. The stream has
 * no lock.
 */
#include "flsim/simhost.h"

#include "vexel/core/fpcontrol.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace flsim {

using vexel::flp::HostMethodUnused;
using vexel::flp::StreamMethodUnused;

namespace {

// Base 2 with indices 0 to 6 yields unexpected<2> to unexpected<8>, so a fault names the very slot
// that was called.
template <int Base, int... I>
std::array<HostMethodUnused, sizeof...(I)> unusedHostSlots(std::integer_sequence<int, I...>) {
  return {&SimHost::unexpected<Base + I>...};
}

template <int Base, int... I>
std::array<StreamMethodUnused, sizeof...(I)> unusedStreamSlots(std::integer_sequence<int, I...>) {
  return {&MemoryStream::unexpected<Base + I>...};
}

}  // namespace

const vexel::flp::TFruityPlugHostMethods SimHost::kMethods = [] {
  vexel::flp::TFruityPlugHostMethods m{};
  m.dispatch = &SimHost::dispatch;
  m.notifyParameterChanged = &SimHost::notifyParameterChanged;
  m.sendMidi = &SimHost::sendMidi;
  // Seven entries from 2 and 35 from 10 must match the sizes of slots2to8 and slots10to44, since
  // std::copy does not check its destination.
  auto low = unusedHostSlots<2>(std::make_integer_sequence<int, 7>());
  auto high = unusedHostSlots<10>(std::make_integer_sequence<int, 35>());
  std::copy(low.begin(), low.end(), m.slots2to8);
  std::copy(high.begin(), high.end(), m.slots10to44);
  return m;
}();

SimHost::SimHost(uint32_t version) {
  object_.base.methods = &kMethods;
  object_.base.version = version;
  object_.owner = this;
}

void SimHost::fault(std::string what) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(std::move(what));
}

// Records a mismatch and lets the call go on. fault() takes mutex_, which is not recursive, so
// callers must run this before locking it themselves.
void SimHost::checkTag(intptr_t tag, const char* method) {
  if (tag != kTag) fault(std::string(method) + " called with a foreign host tag");
}

intptr_t SimHost::dispatch(TFruityPlugHost* h, intptr_t tag, int32_t opcode, intptr_t index, intptr_t value) {
  // Read before any other work, so the value is the state the plug-in called with.
  const uint32_t sse = vexel::readSSEControl();
  SimHost& host = of(h);
  host.checkTag(tag, "dispatch");
  if (opcode == vexel::flp::kHostQueryTime && host.answerTime && value != 0)
    std::memcpy(reinterpret_cast<void*>(value), host.timeAnswer, sizeof host.timeAnswer);
  std::lock_guard<std::mutex> lock(host.mutex_);
  host.calls_.push_back({opcode, index, value, sse});
  host.allDispatchSSE_.push_back(sse);
  return 0;
}

void SimHost::notifyParameterChanged(TFruityPlugHost* h, intptr_t tag, int32_t index, int32_t bits) {
  SimHost& host = of(h);
  host.checkTag(tag, "notifyParameterChanged");
  std::lock_guard<std::mutex> lock(host.mutex_);
  host.notices_.push_back({index, bits});
}

void SimHost::sendMidi(TFruityPlugHost* h, intptr_t tag, uint32_t packed) {
  SimHost& host = of(h);
  host.checkTag(tag, "sendMidi");
  std::lock_guard<std::mutex> lock(host.mutex_);
  host.midi_.push_back(packed);
}

std::vector<HostCall> SimHost::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

// calls() locks and returns a copy; taking mutex_ here too would lock it twice.
std::vector<HostCall> SimHost::callsWithOpcode(int32_t opcode) const {
  std::vector<HostCall> out;
  for (const HostCall& c : calls())
    if (c.opcode == opcode) out.push_back(c);
  return out;
}

std::vector<std::pair<int32_t, int32_t>> SimHost::parameterNotices() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return notices_;
}

std::vector<uint32_t> SimHost::midiSent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return midi_;
}

std::vector<std::string> SimHost::faults() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_;
}

int SimHost::dispatchesWithout(uint32_t sseBits) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  // One missing bit is enough to count: with sseBits 0x8040 and a control of 0x8000, the masked
  // value is 0x8000, which adds 1.
  for (uint32_t sse : allDispatchSSE_) n += (sse & sseBits) != sseBits;
  return n;
}

// Faults and the SSE history stay, so faults() and dispatchesWithout() cover the host's whole
// life.
void SimHost::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
  notices_.clear();
  midi_.clear();
}

// ---------------------------------------------------------------- stream

const vexel::flp::IStreamMethods MemoryStream::kMethods = [] {
  vexel::flp::IStreamMethods m{};
  auto first = unusedStreamSlots<0>(std::make_integer_sequence<int, 3>());
  m.queryInterface = first[0];
  m.addRef = first[1];
  m.release = first[2];
  m.read = &MemoryStream::read;
  m.write = &MemoryStream::write;
  auto rest = unusedStreamSlots<5>(std::make_integer_sequence<int, 9>());
  std::copy(rest.begin(), rest.end(), m.slots5to13);
  return m;
}();

MemoryStream::MemoryStream() {
  object_.base.methods = &kMethods;
  object_.owner = this;
}

MemoryStream::MemoryStream(std::vector<uint8_t> content) : MemoryStream() { bytes = std::move(content); }

int32_t MemoryStream::read(IStream* s, void* buffer, uint32_t count, uint32_t* got) {
  MemoryStream& stream = of(s);
  ++stream.readCalls;
  if (got) *got = 0;
  // readCalls is already at least 1 here, so the default 0 never matches. A failed call leaves
  // readPosition where it was.
  if (stream.readCalls == stream.failReadCall) return kStreamFailure;
  const size_t available = std::min(stream.bytes.size(), stream.readLimit);
  // With 10 bytes, a readLimit of 6, position 4 and count 8, available is 6 and n is 2. The first
  // test keeps the unsigned subtraction from wrapping when the position is past the limit.
  const size_t n = stream.readPosition >= available ? 0 : std::min<size_t>(count, available - stream.readPosition);
  if (n) std::memcpy(buffer, stream.bytes.data() + stream.readPosition, n);
  stream.readPosition += n;
  if (got) *got = uint32_t(n);
  return n == count ? 0 : 1;  // S_FALSE: fewer bytes than asked for
}

int32_t MemoryStream::write(IStream* s, const void* buffer, uint32_t count, uint32_t* written) {
  MemoryStream& stream = of(s);
  ++stream.writeCalls;
  if (written) *written = 0;
  if (stream.failWrites) return kStreamFailure;
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  // Appends without moving readPosition, so a stream that was only written is then read from byte
  // 0.
  stream.bytes.insert(stream.bytes.end(), p, p + count);
  if (written) *written = count;
  return 0;
}

}  // namespace flsim
