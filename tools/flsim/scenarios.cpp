/*
 * Runs a plug-in through scenarios that act as its host and judge what it answers, writes and
 * sends back. Each scenario wraps the plug-in in one or more Instance objects, which pair it with
 * a simulated host, drive it through Plug and read the host's record of calls afterwards. Results
 * go to the shared Report, which counts them and prints them. An Instance that goes out of scope
 * destroys its plug-in and adds the checks that hold for every run. Single renders run on a
 * short-lived audio thread that is joined at once; only the fuzz scenario lets two threads call
 * the plug-in at the same time.
 */
#include "flsim/scenarios.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include "flsim/blob.h"
#include "flsim/simhost.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace flsim {

using namespace vexel::flp;

namespace {

// The host's window the editor opens in. On Windows the editor makes a child window of
// it, so it must be a real one; elsewhere the editor's window is headless and any handle
// serves.
class HostWindow {
 public:
#ifdef _WIN32
  // The window class stays registered for the whole process, so a second HostWindow finds it and
  // skips the registration. If the window cannot be created, hwnd_ is null and handle() gives 0,
  // which the caller has to test for.
  HostWindow() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW c{};
    if (!GetClassInfoW(instance, kClassName, &c)) {
      c.lpfnWndProc = DefWindowProcW;
      c.hInstance = instance;
      c.lpszClassName = kClassName;
      RegisterClassW(&c);
    }
    hwnd_ = CreateWindowExW(0, kClassName, L"flsim", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900, 700, nullptr,
                            nullptr, instance, nullptr);
  }
  // Windows destroys child windows together with their parent, so an editor opened in this window
  // should be closed before the HostWindow goes out of scope.
  ~HostWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  intptr_t handle() const { return reinterpret_cast<intptr_t>(hwnd_); }

 private:
  static constexpr const wchar_t* kClassName = L"flsim_host";
  HWND hwnd_;
#else
  // Must not be 0: the editor check takes a zero handle to mean that no window could be made, and
  // the show-editor message takes zero as a request to close.
  intptr_t handle() const { return 0x10010; }
#endif
};

}  // namespace

// Every call counts, but a line is printed only the first time it occurs, so the totals can exceed
// the lines shown. This keeps the closing checks of several instances in one scenario from
// repeating. A failure still shows after an earlier pass of the same check, because its line
// starts with FAIL instead of ok.
void Report::check(bool ok, const std::string& what) {
  ++checks_;
  if (!ok) ++failures_;
  const std::string line = std::string(ok ? "ok  " : "FAIL") + " " + scenario_ + ": " + what;
  if (printed_.insert(line).second) std::printf("%s\n", line.c_str());
}

void Report::skip(const std::string& what, const std::string& reason) {
  ++skipped_;
  const std::string line = "skip " + scenario_ + ": " + what + " (skipped: " + reason + ")";
  if (printed_.insert(line).second) std::printf("%s\n", line.c_str());
}

namespace {

constexpr uint32_t kOldHost = 0x13000000;
constexpr uint32_t kNewHost = 0x14000000;
constexpr uint32_t kFlushAndDenormalsZero = 0x8040;  // SSE FTZ and DAZ: set by the guard, clear in FPCheck's state

// Parameter values, tempo and time scale travel through integer arguments as the raw bits of a
// float, not as a converted number: 1.0f becomes 0x3f800000, not 1. memcpy does this without
// breaking the aliasing rules.
int32_t floatBits(float f) {
  int32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

float bitsFloat(int32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

// Audio runs on a thread of its own, as the host's audio thread would.
template <typename F>
void onAudioThread(F&& work) {
  // The join comes before the return, so the work may capture the caller's locals by reference,
  // and the caller can read the results without a lock. The floating-point control state belongs
  // to a thread, so FPCheck sets and compares it on this new thread when the work calls through
  // Plug.
  std::thread audio(work);
  audio.join();
}

// A stereo test signal that never holds a denormal.
std::vector<float> testSignal(int32_t frames, float phase = 0.0f) {
  // Channels are interleaved: frame i sits at 2i and 2i + 1, so 256 frames need 512 floats. The
  // two channels differ in level and frequency, so a mix-up between them changes the data.
  std::vector<float> s(size_t(frames) * 2);
  for (int32_t i = 0; i < frames; ++i) {
    s[2 * size_t(i)] = 0.5f * std::sin(phase + 0.05f * float(i));
    s[2 * size_t(i) + 1] = 0.25f * std::cos(phase + 0.03f * float(i));
  }
  return s;
}

bool allFinite(const std::vector<float>& s, size_t count) {
  for (size_t i = 0; i < count && i < s.size(); ++i)
    if (!std::isfinite(s[i])) return false;
  return true;
}

// The constant is the smallest normal float; anything nonzero below it in magnitude is a denormal.
// Zero passes, and so does NaN, since its comparisons are false; allFinite is the test that
// catches NaN.
bool noDenormals(const std::vector<float>& s) {
  for (float x : s)
    if (x != 0.0f && std::fabs(x) < 1.17549435e-38f) return false;
  return true;
}

// One plug-in instance on its own host; its end checks what every call must keep.
class Instance {
 public:
  Instance(CreateEntry entry, Report& report, uint32_t hostVersion = kNewHost)
      : host(hostVersion), report_(report) {
    // The faults of creation are gathered in a local list because the assignment to plug replaces
    // its own list; they are put back afterwards so that finish() reports them with the rest.
    std::vector<std::string> fp;
    plug = Plug::create(entry, host.object(), SimHost::kTag, fp);
    plug.fpFaults = fp;
    report_.check(bool(plug), "the plug-in object is created");
  }
  ~Instance() { finish(); }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Does nothing when creation failed or the object is already destroyed, so it may be called
  // early and again from the destructor. The destructor runs it before the members go, so the host
  // is still alive while the plug-in is being destroyed.
  void finish() {
    if (!plug) return;
    // The reserved bytes are part of the plug-in object, so they have to be read before destroy().
    const uint8_t* reserved = plug.object()->reserved;
    bool zero = true;
    for (size_t i = 0; i < sizeof plug.object()->reserved; ++i) zero = zero && reserved[i] == 0;
    report_.check(zero, "the reserved bytes of the plug-in object are still zero");
    // Destroying comes before the remaining checks so that they also cover destroy itself: its
    // floating-point state and whatever it asks of the host.
    plug.destroy();
    std::string fp;
    for (const std::string& s : plug.fpFaults) fp += " " + s;
    report_.check(fp.empty(), "every entry restores the floating-point state" + (fp.empty() ? "" : " (not:" + fp + ")"));
    // Everything the plug-in asks of the host here happens inside its guarded entries.
    report_.check(host.dispatchesWithout(kFlushAndDenormalsZero) == 0,
                  "the plug-in calls the host under its floating-point guard");
    std::string faults;
    for (const std::string& s : host.faults()) faults += " " + s + ";";
    report_.check(faults.empty(), "the host saw no unexpected call" + faults);
  }

  int32_t parameterCount() const { return int32_t(plug.object()->info->parameterCount); }
  uint32_t flags() const { return plug.object()->info->flags; }
  bool hasEditor() const { return (flags() & kInfoNoEditor) == 0; }

  // The plug-in does not return the count but sends it to the host while it handles process start.
  // The record is cleared first so that only this start counts, and the last announcement wins.
  // Calls recorded earlier are lost, so fetch them before calling this. Without an announcement
  // the result is -1, which makes loops over the presets run zero times.
  int32_t presetCount() {
    host.clear();
    plug.dispatch(kMsgProcessStart);
    auto calls = host.callsWithOpcode(kHostPresetCount);
    return calls.empty() ? -1 : int32_t(calls.back().value);
  }

  std::vector<uint8_t> save() {
    MemoryStream stream;
    plug.transferState(stream.object(), true);
    return stream.bytes;
  }

  void load(const std::vector<uint8_t>& blob) {
    MemoryStream stream(blob);
    plug.transferState(stream.object(), false);
  }

  // Only tells the plug-in the format. The scenarios expect the reset that follows from it at the
  // next render, not here.
  void announce(intptr_t blockSize, intptr_t sampleRate) {
    plug.dispatch(kMsgBlockSize, 0, blockSize);
    plug.dispatch(kMsgSampleRate, 0, sampleRate);
  }

  // Renders on the audio thread; returns the output.
  std::vector<float> render(const std::vector<float>& input, int32_t frames) {
    // The output has the size of the input, so the input must hold at least 2 * frames floats. It
    // starts as zeros, so a match with the input has to come from the plug-in's writing.
    std::vector<float> output(input.size(), 0.0f);
    onAudioThread([&] { plug.renderEffect(input.data(), output.data(), frames); });
    return output;
  }

  // A reset is not visible from outside, so it is counted by the latency report the plug-in is
  // expected to send with each one. The count starts at the host's last clear(), or at creation if
  // there was none.
  size_t resets() const { return host.callsWithOpcode(kHostLatency).size(); }

  SimHost host;
  Plug plug;

 private:
  Report& report_;
};

// ---------------------------------------------------------------- creation

void creation(CreateEntry entry, Report& r) {
  std::vector<std::string> fp;
  Plug none = Plug::create(entry, nullptr, SimHost::kTag, fp);
  r.check(!none, "a null host object gives a null plug-in object");

  Instance in(entry, r);
  // The Instance has already recorded the failed creation, so here the rest is only named as
  // skipped. The other scenarios begin the same way, since the Plug methods must not be called on
  // a null object.
  if (!in.plug) return r.skip("the rest of the scenario", "no plug-in object was created");
  TFruityPlug* p = in.plug.object();
  const TFruityPlugMethods* m = p->methods;
  bool allSlots = m != nullptr;
  if (m) {
    // Reads the table as a plain array of pointers, which relies on its first 20 members being
    // function pointers with nothing between them.
    const void* const* slots = reinterpret_cast<const void* const*>(m);
    for (int i = 0; i < 20; ++i) allSlots = allSlots && slots[i] != nullptr;
  }
  r.check(allSlots, "the method table has its 20 host methods");
  r.check(p->hostTag == SimHost::kTag, "the host tag sits at offset 8");
  const uint8_t* base = reinterpret_cast<const uint8_t*>(p);
  const uint8_t* info = reinterpret_cast<const uint8_t*>(p->info);
  // The record must start after the common header and less than 65536 bytes into the object. That
  // figure is only a ceiling for this check; the real size of the object is not known here.
  r.check(info >= base + sizeof(TFruityPlug) && info < base + 65536, "the info record lies inside the object");
  r.check(p->editorWindow == 0, "no editor window at creation");

  const FLInfoRecord& rec = *p->info;
  r.check(rec.one == 1, "the info record starts with 1");
  // The terminators are looked for within 128 and 32 bytes first, because strlen and the string
  // built below would otherwise run past a name that has none.
  const bool namesThere = rec.longName && rec.shortName && std::memchr(rec.longName, 0, 128) &&
                          std::memchr(rec.shortName, 0, 32);
  r.check(namesThere, "both names are terminated inside their buffers");
  if (namesThere) {
    // A name of 40 characters must give a short one of 31, which with its terminator fills the 32
    // bytes; a name of 12 must be kept whole.
    const size_t longLength = std::strlen(rec.longName), shortLength = std::strlen(rec.shortName);
    r.check(longLength > 0 && shortLength == (longLength < 31 ? longLength : 31) &&
                std::strncmp(rec.longName, rec.shortName, shortLength) == 0,
            "the short name is the long name cut to 31 characters (\"" + std::string(rec.longName) + "\")");
  } else {
    r.skip("the short name is the long name cut to 31 characters", "the names are missing or unterminated");
  }
  r.check((rec.flags & kInfoAlways) != 0, "flag 0x200000 (always process) is set");
  r.check((rec.flags & kInfoIsGenerator) == 0, "an effect does not claim to be a generator");
  r.check(rec.parameterCount > 0, "the plug-in has parameters (" + std::to_string(rec.parameterCount) + ")");
  bool zeros = true;
  for (uint32_t w : rec.zero) zeros = zeros && w == 0;
  r.check(zeros, "the 33 trailing words of the info record are zero");

  auto notices = in.host.callsWithOpcode(kHostOpeningNotice);
  r.check(notices.size() == 1 && notices[0].index == 0 && notices[0].value == 0,
          "the opening notice was sent once during creation");
  // The host's record has not been cleared since creation, so it holds everything sent so far.
  // Requests for MIDI input are allowed in any number; any other call besides the opening notice
  // makes the totals differ.
  r.check(in.host.calls().size() == notices.size() + in.host.callsWithOpcode(kHostWantMidiInput).size(),
          "creation sends nothing else");
}

// ---------------------------------------------------------------- the message table

void messages(CreateEntry entry, Report& r) {
  Instance in(entry, r);
  if (!in.plug) return r.skip("the rest of the scenario", "no plug-in object was created");
  const int32_t n = in.parameterCount();
  const int32_t presets = in.presetCount();
  r.check(presets >= 1, "message 1 (process start) announces the preset count (" + std::to_string(presets) + ")");
  // This is only a hint and not the size of the saved state: with 10 parameters it gives 80, while
  // the state scenario expects a blob of 72 bytes.
  r.check(in.plug.dispatch(kMsgStateSizeHint) == intptr_t(n) * 8, "message 49 (state size hint) gives 8 bytes per parameter");
  r.check(in.plug.dispatch(kMsgSupported) == 1, "message 50 (supported) gives 1");
  bool zero = true;
  // Index and value are both 1, so a handler that merely hands back an argument does not pass for
  // one that gives 0. The last code has all bits set, the largest an opcode can be.
  for (uintptr_t code : {uintptr_t(2), uintptr_t(6), uintptr_t(51), uintptr_t(52), uintptr_t(53), uintptr_t(1000),
                         ~uintptr_t(0)})
    zero = zero && in.plug.dispatch(code, 1, 1) == 0;
  r.check(zero, "unlisted and unknown codes give 0");
  bool flagsOk = true;
  for (uintptr_t code : {kMsgBlockSize, kMsgSampleRate, kMsgEnabled, kMsgPlaying, kMsgTimeScale})
    flagsOk = flagsOk && in.plug.dispatch(code, 0, code == kMsgBlockSize ? 512 : code == kMsgSampleRate ? 44100 : 1) == 0;
  r.check(flagsOk, "messages 3 (block size), 4 (sample rate), 11 (enabled), 12 (playing) and 20 (time scale) give 0");
  bool discreteOk = true;
  for (int32_t i = 0; i < n; ++i) {
    const intptr_t d = in.plug.dispatch(kMsgIsDiscrete, i);
    discreteOk = discreteOk && (d == 0 || d == 1);
  }
  r.check(discreteOk, "message 26 (is discrete) gives 0 or 1 for every parameter");
  // Valid indices run from 0 to n - 1, so -1 and n are the nearest ones outside.
  r.check(in.plug.dispatch(kMsgIsDiscrete, -1) == 0 && in.plug.dispatch(kMsgIsDiscrete, n) == 0,
          "message 26 (is discrete) outside the parameters gives 0");

  const std::vector<uint8_t> before = in.save();
  // The valid presets are 0 to presets - 1, so these two are the nearest misses on either side.
  // Comparing whole saved states shows a change in any value that is saved.
  in.plug.dispatch(kMsgSelectPreset, -1);
  in.plug.dispatch(kMsgSelectPreset, presets);
  r.check(in.save() == before, "message 9 (select preset) outside the presets changes nothing");
  const char* const indexKept = "message 9 (select preset) leaves the current preset index alone";
  // The preset index takes bytes 24 to 27 of the blob, so at least 28 bytes are needed to read it.
  if (before.size() >= 28) {
    in.plug.dispatch(kMsgSelectPreset, presets - 1);
    const std::vector<uint8_t> after = in.save();
    // Selecting a preset may well change the parameter values, so only the size and the stored
    // index are compared here, not the whole blob.
    r.check(after.size() == before.size() && le32(after, 24) == le32(before, 24), indexKept);
  } else {
    r.skip(indexKept, "the saved state is too short to hold a preset index");
  }
}

// ---------------------------------------------------------------- names and value texts

void names(CreateEntry entry, Report& r) {
  Instance in(entry, r);
  if (!in.plug) return r.skip("the rest of the scenario", "no plug-in object was created");
  const int32_t n = in.parameterCount();
  const int32_t presets = in.presetCount();
  char buffer[kNameTextBufferSize];
  bool named = true, valued = true, presetNamed = true;
  for (int32_t i = 0; i < n; ++i) {
    // The buffer is refilled before each call, so a terminator left by the previous text cannot
    // pass for one written now. The value texts and preset names below need only be terminated and
    // may be empty; a parameter name may not.
    std::memset(buffer, 0x5a, sizeof buffer);
    in.plug.getNameText(kNameParameter, i, buffer);
    named = named && std::memchr(buffer, 0, sizeof buffer) && buffer[0] != 0;
    std::memset(buffer, 0x5a, sizeof buffer);
    in.plug.getNameText(kNameValue, i, buffer);
    valued = valued && std::memchr(buffer, 0, sizeof buffer);
  }
  for (int32_t i = 0; i < presets; ++i) {
    std::memset(buffer, 0x5a, sizeof buffer);
    in.plug.getNameText(kNamePreset, i, buffer);
    presetNamed = presetNamed && std::memchr(buffer, 0, sizeof buffer);
  }
  r.check(named, "every parameter has a terminated, non-empty name");
  r.check(valued, "every value text is terminated inside 256 bytes");
  r.check(presetNamed, "every preset name is terminated inside 256 bytes");

  struct Bad {
    int32_t section, index;
  };
  // Covers both edges of each known section, then sections that do not exist paired with an
  // otherwise ordinary index 0. Every byte of the buffer must keep its 0x5a, so even a lone
  // terminator counts as a write.
  const Bad bad[] = {{kNameParameter, -1}, {kNameParameter, n},      {kNameValue, -1}, {kNameValue, n},
                     {kNamePreset, -1},    {kNamePreset, presets},   {2, 0},           {3, 0},
                     {7, 0},               {-1, 0},                  {1000, 0}};
  bool untouched = true;
  for (const Bad& b : bad) {
    std::memset(buffer, 0x5a, sizeof buffer);
    in.plug.getNameText(b.section, b.index, buffer);
    for (char c : buffer) untouched = untouched && c == 0x5a;
  }
  r.check(untouched, "unknown sections and indices outside the range write nothing");
  char before[kNameTextBufferSize], after[kNameTextBufferSize];
  in.plug.getNameText(kNameParameter, 0, before);
  in.plug.getNameText(kNameParameter, 0, nullptr);
  in.plug.getNameText(kNameParameter, 0, after);
  r.check(std::strcmp(before, after) == 0, "a null text buffer is survived and changes nothing");
}

// ---------------------------------------------------------------- parameter exchange

void parameters(CreateEntry entry, Report& r) {
  // Two instances get the same positions but run on hosts of different versions, since the version
  // decides how the plug-in scales a controller value.
  Instance oldHost(entry, r, kOldHost);
  Instance newHost(entry, r, kNewHost);
  if (!oldHost.plug || !newHost.plug) return r.skip("the rest of the scenario", "no plug-in object was created");
  const int32_t n = newHost.parameterCount();
  bool sameScale = true, ordered = true, roundTrip = true;
  for (int32_t i = 0; i < n; ++i) {
    const bool discrete = newHost.plug.dispatch(kMsgIsDiscrete, i) == 1;
    int32_t lowest = 0, highest = 0;
    for (double x : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      // The same position on two scales: 0.25 is 16384 for the old host and 268435456 for the new
      // one. All five positions are exact in both, so the conversion to int drops nothing and the
      // results can be compared bit for bit. The largest, 2^30, still fits in an int32_t.
      oldHost.plug.exchangeParameter(i, int32_t(x * 65536.0), kExchangeSet | kExchangeFromController);
      newHost.plug.exchangeParameter(i, int32_t(x * 1073741824.0), kExchangeSet | kExchangeFromController);
      const int32_t a = oldHost.plug.exchangeParameter(i, 0, kExchangeGet);
      const int32_t b = newHost.plug.exchangeParameter(i, 0, kExchangeGet);
      sameScale = sameScale && a == b;
      if (x == 0.0) lowest = b;
      if (x == 1.0) highest = b;
    }
    // Discrete parameters exchange plain integers, the others float bits. Those bits must be
    // turned back before comparing, because as integers negative floats sort the wrong way round:
    // the bits of -2.0f are larger than those of -1.0f.
    if (discrete) {
      ordered = ordered && lowest <= highest;
    } else {
      ordered = ordered && bitsFloat(lowest) <= bitsFloat(highest);
      // A plain value set without the controller flag reads back as itself.
      const float v = bitsFloat(newHost.plug.exchangeParameter(i, 0, kExchangeGet));
      const int32_t echoed = newHost.plug.exchangeParameter(i, floatBits(v), kExchangeSet);
      const float back = bitsFloat(newHost.plug.exchangeParameter(i, 0, kExchangeGet));
      roundTrip = roundTrip && echoed == floatBits(v) &&
                  (back == v || std::fabs(back - v) <= 1e-5f * std::fabs(v) + 1e-6f);
    }
  }
  r.check(sameScale, "controller values scale by 2^-16 on an old host and 2^-30 on a new one");
  r.check(ordered, "controller value 0 gives the minimum and 1 the maximum");
  r.check(roundTrip, "a plain float value set by the host reads back");
  r.check(newHost.plug.exchangeParameter(n, 7, kExchangeGet) == 7 &&
              newHost.plug.exchangeParameter(-1, 7, kExchangeSet) == 7 &&
              newHost.plug.exchangeParameter(100000, 7, kExchangeSet | kExchangeFromController) == 7,
          "an index outside the parameters returns the value given");
  r.check(newHost.host.parameterNotices().empty(), "host-side changes are not echoed to the host");
}

// ---------------------------------------------------------------- rendering

void rendering(CreateEntry entry, Report& r) {
  Instance in(entry, r);
  if (!in.plug) return r.skip("the rest of the scenario", "no plug-in object was created");
  in.announce(256, 48000);
  // Cleared after the format is announced, so the latency reports counted from here on come from
  // the renders.
  in.host.clear();
  const std::vector<float> input = testSignal(256);
  std::vector<float> out = in.render(input, 256);
  auto latency = in.host.callsWithOpcode(kHostLatency);
  r.check(latency.size() == 1, "the first render resets once and reports the latency");
  r.check(!latency.empty() && latency[0].value >= 0,
          "the latency is a sample count (" + std::to_string(latency.empty() ? -1 : latency[0].value) + ")");
  r.check(allFinite(out, out.size()), "the output is finite");
  in.render(input, 256);
  r.check(in.resets() == 1, "the same format does not reset again");
  // Two messages arrive but only the rate differs from before, and the reset count must rise by
  // just one, from 1 to 2, at the next render.
  in.plug.dispatch(kMsgBlockSize, 0, 256);
  in.plug.dispatch(kMsgSampleRate, 0, 44100);
  in.render(input, 256);
  r.check(in.resets() == 2, "a new sample rate resets once more");

  in.plug.dispatch(kMsgEnabled, 0, 0);
  out = in.render(input, 256);
  // The comparison is bitwise, so a bypass that delays the signal or changes it by rounding fails
  // as well.
  r.check(std::memcmp(out.data(), input.data(), input.size() * sizeof(float)) == 0, "bypass copies input to output");
  in.plug.dispatch(kMsgEnabled, 0, 1);
  out = in.render(input, 256);
  r.check(allFinite(out, out.size()), "processing resumes after bypass");

  // Has to be set before the message, because the plug-in asks the host for the time while it
  // handles message 13.
  in.host.timeAnswer[0] = 1000.0;
  in.plug.dispatch(kMsgHostTime);
  auto query = in.host.callsWithOpcode(kHostQueryTime);
  r.check(query.size() == 1 && query[0].index == kHostQueryTimeIndex && query[0].value != 0,
          "message 13 (host time) asks the host for its time");
  r.check(in.plug.handleEvent(kEventTempo, floatBits(140.0f)) == 0 && in.plug.handleEvent(7, 1) == 0,
          "events give 0");
  out = in.render(input, 256);
  r.check(allFinite(out, out.size()), "rendering follows the host time");

  // 1000 frames against an announced 256 take at least four passes, such as 256, 256, 256 and 232.
  // The reset count must stay at 2: a longer block is not a new format.
  const std::vector<float> longInput = testSignal(1000);
  out = in.render(longInput, 1000);
  r.check(allFinite(out, out.size()) && in.resets() == 2, "a block beyond the announced size is processed in passes");

  for (int32_t frames : {0, -5}) {
    // Calls the plug-in directly because render() hands over a zeroed output, where written
    // silence would go unnoticed. The value 7 shows any write.
    std::vector<float> sentinel(64, 7.0f);
    onAudioThread([&] { in.plug.renderEffect(input.data(), sentinel.data(), frames); });
    bool untouched = true;
    for (float x : sentinel) untouched = untouched && x == 7.0f;
    r.check(untouched, "a render of " + std::to_string(frames) + " frames writes nothing");
  }
}

// ---------------------------------------------------------------- state

void state(CreateEntry entry, Report& r) {
  Instance a(entry, r);
  if (!a.plug) return r.skip("the rest of the scenario", "no plug-in object was created");
  const int32_t n = a.parameterCount();
  std::vector<uint8_t> blob = a.save();
  // 8 bytes of magic and payload length, a 24-byte chunk header and 4 bytes per parameter: 10
  // parameters give 72 bytes, with 64 stored as the payload length at byte 4.
  const size_t expected = 8 + 24 + 4 * size_t(n);
  r.check(blob.size() == expected, "the state blob holds " + std::to_string(expected) + " bytes (" +
                                       std::to_string(blob.size()) + ")");
  // The reads at fixed offsets and the altered copies below rely on a blob of the full size, so
  // the scenario stops here if it is not.
  if (blob.size() != expected) return r.skip("the rest of the scenario", "the state blob has the wrong size");
  r.check(std::memcmp(blob.data(), "VFL0", 4) == 0 && le32(blob, 4) == expected - 8, "\"VFL0\" and the payload length");
  const uint8_t chunkMagic[4] = {0x0B, 0x20, 0xBA, 0x92};
  r.check(std::memcmp(blob.data() + 8, chunkMagic, 4) == 0 && le32(blob, 12) == 0 && le32(blob, 16) == 0 &&
              le32(blob, 28) == uint32_t(n),
          "the chunk header: magic, version 0, zero, parameter count");

  // Moves the parameters to 0.3 of their range, so the blob differs from a fresh instance's and a
  // load that does nothing shows in b.
  for (int32_t i = 0; i < n; ++i)
    a.plug.exchangeParameter(i, int32_t(0.3 * 1073741824.0), kExchangeSet | kExchangeFromController);
  const std::vector<uint8_t> changed = a.save();
  Instance b(entry, r);
  if (!b.plug) return r.skip("the rest of the scenario", "no plug-in object was created");
  b.load(changed);
  const std::vector<uint8_t> again = b.save();
  r.check(again == changed, "save, load into a fresh instance and save again gives the same bytes");

  auto mutated = [&](size_t at, uint8_t byte) {
    std::vector<uint8_t> m = changed;
    m[at] = byte;
    return m;
  };
  auto withLength = [&](uint32_t length) { return withPayloadLength(changed, length); };
  // One damaged load: the bytes offered and the way the stream misbehaves. SIZE_MAX and 0 leave
  // the stream's behaviour normal; failReadCall counts from 1.
  struct BadLoad {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t readLimit;
    int failReadCall;
  };
  // Apart from the empty stream, each case starts from a good blob and spoils a single thing, so
  // no other defect can hide a missing test for it. The length beyond the stream is the size of
  // the whole blob, 8 more than the payload bytes that follow the header.
  const BadLoad cases[] = {
      {"a foreign magic", mutated(0, 'X'), SIZE_MAX, 0},
      {"an absurd length", withLength(0xfffffff0u), SIZE_MAX, 0},
      {"a length beyond the stream", withLength(uint32_t(changed.size())), SIZE_MAX, 0},
      {"a zero length", withLength(0), SIZE_MAX, 0},
      {"a short read", changed, 20, 0},
      {"a failing first read", changed, SIZE_MAX, 1},
      {"a failing second read", changed, SIZE_MAX, 2},
      {"an empty stream", {}, SIZE_MAX, 0},
      {"a foreign chunk magic", mutated(8, 0x0C), SIZE_MAX, 0},
      {"a newer chunk version", mutated(12, 1), SIZE_MAX, 0},
  };
  // Fresh state first, so that a load that wrongly applies something shows.
  Instance c(entry, r);
  if (!c.plug) return r.skip("the rest of the scenario", "no plug-in object was created");
  const std::vector<uint8_t> fresh = c.save();
  // All cases run on the same instance, as each is expected to leave it unchanged. If one does get
  // applied, the cases after it are likely to fail too, so look at the first failure.
  for (const BadLoad& bad : cases) {
    MemoryStream stream(bad.bytes);
    stream.readLimit = bad.readLimit;
    stream.failReadCall = bad.failReadCall;
    c.plug.transferState(stream.object(), false);
    r.check(c.save() == fresh, std::string("a blob with ") + bad.what + " changes nothing");
  }
  c.plug.transferState(nullptr, false);
  c.plug.transferState(nullptr, true);
  MemoryStream failing;
  failing.failWrites = true;
  c.plug.transferState(failing.object(), true);
  // Exactly one write call means the plug-in gave up after the first failure instead of sending
  // the rest to a broken stream.
  r.check(failing.writeCalls == 1 && c.save() == fresh, "a null or failing stream is survived");
}

// ---------------------------------------------------------------- parameter fuzz during render

void fuzz(CreateEntry entry, Report& r) {
  Instance in(entry, r);
  if (!in.plug) return r.skip("the rest of the scenario", "no plug-in object was created");
  const int32_t n = in.parameterCount();
  // Fetched before the audio thread starts, because it clears and reads the host's record. If
  // nothing was announced it is -1, and the presets + 2 used as a divisor below is still 1.
  const int32_t presets = in.presetCount();
  in.announce(256, 44100);
  std::atomic<bool> done{false};
  // Plain bools are enough: only the audio thread writes them, and they are read after the join.
  // The done flag is read while that thread runs, so it has to be atomic.
  bool finite = true, clean = true;
  std::thread audio([&] {
    // Each thread has its own generator, since std::mt19937 must not be shared without a lock. The
    // fixed seeds repeat the same sequences in every run, but how the two threads interleave still
    // varies.
    std::mt19937 rng(7);
    for (int block = 0; block < 600; ++block) {
      // Gives 1 to 300 frames against an announced 256, so some blocks exceed the announced size
      // while parameters change.
      const int32_t frames = int32_t(rng() % 300) + 1;
      std::vector<float> input = testSignal(frames, float(block));
      std::vector<float> output(input.size());
      in.plug.renderEffect(input.data(), output.data(), frames);
      finite = finite && allFinite(output, output.size());
      clean = clean && noDenormals(output);
    }
    done = true;
  });
  std::mt19937 rng(11);
  char text[kNameTextBufferSize];
  const int32_t flagChoices[] = {0, kExchangeSet, kExchangeGet, kExchangeSet | kExchangeFromController,
                                 kExchangeGet | kExchangeFromController, kExchangeFromController};
  long calls = 0;
  while (!done) {
    // Runs from -2 to n + 1, two indices outside on each side: with 10 parameters the remainder is
    // 0 to 13 and the index -2 to 11.
    const int32_t index = int32_t(rng() % uint32_t(n + 4)) - 2;
    const int32_t flags = flagChoices[rng() % 6];
    // With the controller flag the value stays below 2^30, the full scale of a new host. Without
    // it any 32 bits may come, including patterns that are NaN or infinity when read as a float.
    const int32_t value = (flags & kExchangeFromController) ? int32_t(rng() % (1u << 30)) : int32_t(rng());
    in.plug.exchangeParameter(index, value, flags);
    in.plug.getNameText(int32_t(rng() % 2), index, text);
    // Happens in about one round of 64, with an index from -1 to presets, so one invalid index on
    // either side is tried as well.
    if (rng() % 64 == 0) in.plug.dispatch(kMsgSelectPreset, intptr_t(rng() % uint32_t(presets + 2)) - 1);
    ++calls;
  }
  // Must come before finite and clean are read, and before the locals the thread uses go out of
  // scope.
  audio.join();
  r.check(finite, "the output stays finite while parameters change");
  r.check(clean, "the output holds no denormals");
  // Without at least one call during the renders, the two checks above would say nothing about
  // changes made while audio runs.
  r.check(calls > 0, "the UI thread ran " + std::to_string(calls) + " parameter calls during the renders");
}

// ---------------------------------------------------------------- bad input

void badInput(CreateEntry entry, Report& r) {
  {
    Instance in(entry, r);
    if (!in.plug) return r.skip("the rest of the scenario", "no plug-in object was created");
    r.check(in.plug.dispatch(kMsgEditorSizeLimits, 0, 0) == 0, "message 5 (editor size limits) with null pointers is survived");
    // The value -7 marks what has not been written. The first call passes the pair but no limits,
    // so a plug-in has to cope with either pointer missing; the limits travel in the index
    // argument and the pair in the value.
    int32_t limits[4] = {-7, -7, -7, -7}, pair[2] = {-7, -7};
    in.plug.dispatch(kMsgEditorSizeLimits, 0, reinterpret_cast<intptr_t>(pair));
    in.plug.dispatch(kMsgEditorSizeLimits, reinterpret_cast<intptr_t>(limits), reinterpret_cast<intptr_t>(pair));
    if (limits[0] == -7) {
      // No editor could be made (none declared, or the plug-in has none yet): no sizes to give.
      r.check(limits[1] == -7 && limits[2] == -7 && limits[3] == -7, "message 5 (editor size limits) without an editor writes no sizes");
    } else {
      r.check(in.hasEditor(), "only a plug-in with an editor gives editor sizes");
      // The array holds the two minimum sizes first and the two maximum sizes after them, so
      // element 0 is compared with 2 and element 1 with 3.
      r.check(limits[0] >= 1 && limits[1] >= 1 && limits[0] <= limits[2] && limits[1] <= limits[3],
              "message 5 (editor size limits) gives minimum and maximum editor sizes");
      r.check(pair[0] == 1 && pair[1] == 1, "message 5 (editor size limits) writes the pair 1, 1");
    }

    in.plug.dispatch(kMsgShowEditor, 0, 0);
    r.check(in.plug.object()->editorWindow == 0, "closing an editor that is not open is harmless");
    const char* const twice = "opening twice and closing leaves no window";
    if (in.hasEditor()) {
      // Lives until the closing message has been sent, so the editor goes away before its parent
      // does.
      const HostWindow window;
      if (const intptr_t parent = window.handle()) {
        // A nonzero value opens the editor in that window and 0 closes it. Opening is not counted:
        // a single close has to undo both.
        in.plug.dispatch(kMsgShowEditor, 0, parent);
        in.plug.dispatch(kMsgShowEditor, 0, parent);
        in.plug.dispatch(kMsgShowEditor, 0, 0);
        r.check(in.plug.object()->editorWindow == 0, twice);
      } else {
        r.skip(twice, "no host window could be made to open the editor in; under wine that means no display");
      }
    } else {
      r.skip(twice, "the plug-in declares no editor");
    }
  }
  {
    // A new instance is needed because its reset count must start at zero; the checks below count
    // from creation and the host is never cleared.
    Instance in(entry, r);
    if (!in.plug) return r.skip("the rest of the scenario", "no plug-in object was created");
    const std::vector<float> input = testSignal(64);
    struct Format {
      intptr_t blockSize, sampleRate;
    };
    bool passed = true;
    // Zero, negative and oversized values, in one place or both. 2^40 needs more than 32 bits and
    // its low 32 bits are all zero, so it also shows how a plug-in narrows the argument.
    for (Format f : {Format{0, 44100}, Format{-256, 44100}, Format{256, 0}, Format{256, -48000}, Format{0, 0},
                     Format{intptr_t(1) << 40, 44100}, Format{256, 2147483647}, Format{256, intptr_t(1) << 40}}) {
      in.announce(f.blockSize, f.sampleRate);
      std::vector<float> out = in.render(input, 64);
      passed = passed && std::memcmp(out.data(), input.data(), input.size() * sizeof(float)) == 0;
    }
    r.check(passed && in.resets() == 0, "without a usable block size and rate audio passes and nothing resets");
    in.announce(64, 44100);
    in.render(input, 64);
    r.check(in.resets() == 1, "a usable format then resets once");

    in.host.timeAnswer[0] = NAN;
    in.plug.dispatch(kMsgHostTime);
    std::vector<float> out = in.render(input, 64);
    // The scale goes over as float bits. The step through uint32_t keeps the upper half of the
    // argument zero for patterns with the top bit set, which a direct widening from int32_t would
    // fill with ones.
    in.plug.dispatch(kMsgTimeScale, 0, intptr_t(uint32_t(floatBits(INFINITY))));
    in.host.timeAnswer[0] = 10.0;
    in.plug.dispatch(kMsgHostTime);
    out = in.render(input, 64);
    // Now the host leaves the question unanswered. The check below looks at the last render only,
    // where a NaN still held in the plug-in's state after the earlier steps would show.
    in.host.answerTime = false;
    in.plug.dispatch(kMsgHostTime);
    out = in.render(input, 64);
    r.check(allFinite(out, out.size()), "a host time or scale that is not finite is survived");

    const size_t resetsBefore = in.resets();
    onAudioThread([&] {
      in.plug.renderEffect(nullptr, nullptr, 64);
      in.plug.renderEffect(input.data(), nullptr, 64);
    });
    out = in.render(input, 64);
    r.check(allFinite(out, out.size()) && in.resets() == resetsBefore,
            "null audio buffers are survived: the next block renders and nothing resets");

    // Every other entry of the table, as a confused host might call it. The render
    // entry of the other kind answers silence and runs nothing.
    TFruityPlug* p = in.plug.object();
    // The calls on p->methods go straight to the table, without the floating-point state and
    // comparison that Plug adds. The kind decides which render entry is the foreign one.
    const bool generator = (p->info->flags & kInfoIsGenerator) != 0;
    // Filled with 3 so that silence has to be written: an entry that returns without touching the
    // buffer fails the check.
    std::vector<float> other(2 * 64, 3.0f);
    int32_t frames = 64;
    onAudioThread([&] {
      if (generator) {
        p->methods->renderEffect(p, input.data(), other.data(), 64);
      } else {
        p->methods->renderGenerator(p, other.data(), &frames);
        p->methods->renderGenerator(p, other.data(), nullptr);
      }
    });
    bool silent = true;
    for (float x : other) silent = silent && x == 0.0f;
    r.check(silent && in.resets() == resetsBefore, "the render entry of the other kind answers silence");
    const FLVoiceParams note{0, 0.5f, 6000.0f};
    // For an effect the handle must be 0, and the voice entries below are then called with that 0
    // as well as with made-up handles, 12345 and -1.
    const intptr_t voice = p->methods->triggerVoice(p, &note, 1);
    if (generator) {
      r.skip("an effect starts no voice", "the plug-in is a generator");
    } else {
      r.check(voice == 0, "an effect starts no voice");
    }
    p->methods->processVoiceEvent(p, voice, 0, 0);
    int32_t voiceFrames = 64;
    p->methods->renderVoice(p, voice, other.data(), &voiceFrames);
    p->methods->releaseVoice(p, voice);
    p->methods->killVoice(p, voice);
    p->methods->releaseVoice(p, 12345);
    p->methods->killVoice(p, -1);
    p->methods->triggerVoice(p, nullptr, 2);
    p->methods->onTick(p);
    p->methods->onMidiTick(p);
    p->methods->receiveMessage(p, 0);
    p->methods->processOutputVoiceEvent(p, 7, 1, 2);
    p->methods->killOutputVoice(p, 7);
    p->methods->idle(p);
    out = in.render(input, 64);
    r.check(allFinite(out, out.size()), "every entry of the table is survived");

    // Nothing is rendered between these calls, so the plug-in gets no audio block in which to work
    // the messages off.
    for (int i = 0; i < 20000; ++i) in.plug.receiveMidi(0x7f3c90);
    out = in.render(input, 64);
    r.check(allFinite(out, out.size()), "MIDI sent to an effect is survived");
    // The earlier idle call bypassed Plug; this one goes through it, so idle is covered by the
    // floating-point check in finish().
    in.plug.idle();
  }
}

}  // namespace

// Built on the first call and shared by later ones. The order here is the order in which the
// scenarios run, and the names are what the command line matches and the usage text lists, so a
// new scenario only needs an entry here.
const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> all = {
      {"create", creation}, {"messages", messages}, {"names", names}, {"params", parameters},
      {"render", rendering}, {"state", state},      {"fuzz", fuzz},   {"badinput", badInput},
  };
  return all;
}

}  // namespace flsim
