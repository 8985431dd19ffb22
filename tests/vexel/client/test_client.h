#pragma once
// A small plug-in client of the tests' own, a host command that records what it is
// told, and an editor stand-in that records its own destruction.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "vexel/client/client.h"
#include "vexel/client/params.h"
#include "vexel/client/preset.h"

namespace vexel::client::testing {

// One log shared by host, listeners and client, so tests can check the order of calls.
using EventLog = std::vector<std::string>;

// Six significant digits keep the text short and stable: ("host automate", 4, 0.5) gives "host
// automate 4 0.5". snprintf cuts anything beyond 95 characters.
inline std::string formatEvent(const char* what, int32_t index, double value) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %d %.6g", what, int(index), value);
  return text;
}

class RecordingHostCommand : public IHostCommand {
 public:
  explicit RecordingHostCommand(EventLog& log) : log_(log) {}
  void beginParamEdit(int32_t index) override { log_.push_back("host begin " + std::to_string(index)); }
  void paramAutomate(int32_t index, float normalized) override {
    log_.push_back(formatEvent("host automate", index, normalized));
    lastAutomated = normalized;
  }
  void endParamEdit(int32_t index) override { log_.push_back("host end " + std::to_string(index)); }
  // The answer is resizeAnswer, so a host refuses every resize until the test sets it to true.
  bool requestResize(int32_t w, int32_t h) override {
    log_.push_back("host resize " + std::to_string(w) + "x" + std::to_string(h));
    return resizeAnswer;
  }
  bool notifyResized() override {
    log_.push_back("host resized");
    return true;
  }
  DAW getDAW() override { return DAW::FLStudio; }
  PluginFormat getPluginFormat() override { return PluginFormat::FLStudio; }

  bool resizeAnswer = false;
  // Stays negative until the first paramAutomate call, so a test can tell that none has arrived.
  float lastAutomated = -1;

 private:
  EventLog& log_;
};

class RecordingListener : public IParameterListener {
 public:
  // The name starts each log line, so several listeners can share one log: listener "a" on
  // parameter 2 writes "a changed 2".
  RecordingListener(const char* name, EventLog& log) : name_(name), log_(log) {}
  void onParameterChanged(Parameter* p) override { log(p, "changed"); }
  void onBeginParameterEdit(Parameter* p) override { log(p, "begin"); }
  void onEndParameterEdit(Parameter* p) override { log(p, "end"); }
  void onBeginParameterHover(Parameter* p) override { log(p, "hover"); }
  void onEndParameterHover(Parameter* p) override { log(p, "unhover"); }

 private:
  void log(Parameter* p, const char* what) {
    log_.push_back(name_ + " " + what + " " + std::to_string(p->index()));
  }
  std::string name_;
  EventLog& log_;
};

class FakeGraphics : public IGraphics {
 public:
  explicit FakeGraphics(std::function<void()> onDestroy) : onDestroy_(std::move(onDestroy)) {}
  // The check matters because calling an empty std::function throws, and an exception leaving a
  // destructor ends the process.
  ~FakeGraphics() override {
    if (onDestroy_) onDestroy_();
  }
  // No window is made. The fixed 42 is a return value a test can recognise, and client and parent
  // are kept for it to compare.
  intptr_t openUI(void* parent, void*, IClient* client, int32_t) override {
    client_ = client;
    parent_ = parent;
    ++opens_;
    return 42;
  }
  void closeUI() override {
    // Only the client pointer is cleared; parent_ keeps its value after closing.
    client_ = nullptr;
    ++closes_;
  }
  // Each side is raised on its own and never lowered: 200 x 500 becomes 400 x 500.
  void getNearestValidSize(int32_t& w, int32_t& h) override {
    w = w < 400 ? 400 : w;
    h = h < 300 ? 300 : h;
  }
  IClient* client_ = nullptr;
  void* parent_ = nullptr;  // of the last open
  int opens_ = 0, closes_ = 0;

 private:
  std::function<void()> onDestroy_;
};

// Parameter indices of the test client: one of every kind.
enum TestParam : int32_t { kSwitch, kSteps, kMode, kFar, kFreq, kLogEx, kLevel, kPow, kTestParamCount };

// buildParameters passes the number of labels as a literal 5, so a label added or removed here
// needs that number changed too.
inline constexpr const char* kModeLabels[] = {"Dark", "Concrete", "Wood", "Heaven", "Cave"};

inline PluginInfo testInfo() {
  PluginInfo info{};
  info.vendorName = makeText("Test Vendor");
  info.pluginName = makeText("Test Plug");
  // Four characters without a terminating zero, hence the element-wise copy instead of a string
  // function.
  const char id[4] = {'T', 's', 't', '1'};
  for (int i = 0; i < 4; ++i) info.pluginUniqueID[i] = id[i];
  info.publicVersion = {2, 8, 0};
  info.hasGUI = 1;
  return info;
}

// Holds the buffer addresses, not the samples, so a test can check which memory was handed over.
// The pointers may be stale once the call has returned.
struct ProcessCall {
  int32_t frames;
  const float* input0;
  float* output0;
  int64_t timeInSamples;
};

class TestClient : public Client {
 public:
  // Settings read by the build operations; change them before initialize().
  PluginInfo infoToBuild = testInfo();
  std::vector<LegalIO> layouts{{2, 2}};
  int32_t maxFrames = 128;
  std::function<Vec<Preset*>(Client&)> presetsToBuild;  // default: two default presets
  // Runs inside processAudio after the call was recorded, so callIndex is the position of that
  // call in processCalls.
  std::function<void(TestClient&, size_t callIndex)> duringProcess;
  std::function<void()> onGraphicsDestroyed;
  int32_t extraParameters = 0;  // plain linear parameters after the eight above

  // While this is null the build operations run without being logged.
  EventLog* log = nullptr;
  std::vector<ProcessCall> processCalls;
  std::vector<int32_t> resetMaxFrames;

  PluginInfo buildInfo() override {
    record("buildInfo");
    return infoToBuild;
  }
  Vec<LegalIO> buildLegalIO() override {
    record("buildLegalIO");
    Vec<LegalIO> out;
    for (const LegalIO& io : layouts) out.push(io);
    return out;
  }
  // Pushed in the order of TestParam, so that position and index agree. Extra parameters continue
  // from kTestParamCount: two of them get indices 8 and 9.
  Vec<Parameter*> buildParameters() override {
    record("buildParameters");
    Vec<Parameter*> p;
    p.push(createObject<BoolParameter>(kSwitch, "Switch", true));
    p.push(createObject<IntegerParameter>(kSteps, "Steps", "st", 0, 4, 2));
    p.push(createObject<EnumParameter>(kMode, "Mode", kModeLabels, 5, 3));
    p.push(createObject<LinearFloatParameter>(kFar, "Far", "", -24.0f, 6.0f, 0.0f));
    p.push(createObject<LogFloatParameter>(kFreq, "LFO Freq", "Hz", 0.05f, 10.0f, 1.0f));
    p.push(createObject<LogFloatParameterEx>(kLogEx, "Cutoff", "Hz", 20.0, 20000.0, 1000.0, 2.0, 10.0));
    p.push(createObject<GainParameter>(kLevel, "Output Level", 18.0, 0.0));
    p.push(createObject<PowFloatParameter>(kPow, "Curve", "%", 0.0, 100.0, 25.0, 2.0));
    for (int32_t i = 0; i < extraParameters; ++i)
      p.push(createObject<LinearFloatParameter>(kTestParamCount + i, "Extra", "%", 0.0, 100.0, 50.0));
    return p;
  }
  Vec<Preset*> buildPresets() override {
    record("buildPresets");
    // A test's own function replaces the two defaults entirely and may return no presets at all.
    if (presetsToBuild) return presetsToBuild(*this);
    Vec<Preset*> presets;
    presets.push(makeDefaultPreset(*this));
    presets.push(makeDefaultPreset(*this));
    return presets;
  }
  int32_t maxFramesInProcess() override {
    record("maxFramesInProcess");
    return maxFrames;
  }
  void reset(double, int32_t frames, int32_t, int32_t) override { resetMaxFrames.push_back(frames); }
  void processAudio(int32_t inputCount, const float* const* inputs, int32_t outputCount, float* const* outputs,
                    int32_t frames, TimeInfo time) override {
    // Only the first channel of each side is noted. With a count of zero the array must not be
    // read, so null is stored.
    processCalls.push_back({frames, inputCount > 0 ? inputs[0] : nullptr, outputCount > 0 ? outputs[0] : nullptr,
                            time.timeInSamples});
    if (duringProcess) duringProcess(*this, processCalls.size() - 1);
  }
  int32_t latencySamples(double) override { return 3; }
  float tailSizeInSeconds() override { return 1.0f; }
  IGraphics* createGraphics() override { return createObject<FakeGraphics>(onGraphicsDestroyed); }

  // Typed access to the test parameters.
  BoolParameter& switchParam() { return *parameter(kSwitch)->asBool(); }
  IntegerParameter& steps() { return *parameter(kSteps)->asInteger(); }
  EnumParameter& mode() { return *parameter(kMode)->asEnum(); }
  // The conversion result is dereferenced unchecked, so the index must name a parameter of a float
  // kind, such as kFar or kFreq, not kSwitch.
  FloatParameter& floatParam(TestParam i) { return *parameter(i)->asFloat(); }

 private:
  void record(const char* what) {
    if (log) log->push_back(what);
  }
};

// Owns a fully built test client; `configure` runs between the two construction phases.
class ClientHolder {
 public:
  // Without a configure function the client is initialized with its default settings.
  explicit ClientHolder(const std::function<void(TestClient&)>& configure = nullptr)
      : client(createObject<TestClient>()) {
    if (configure) configure(*client);
    client->initialize();
  }
  ~ClientHolder() { destroyObject(client); }
  // A copy would hold the same pointer and destroy the client a second time.
  ClientHolder(const ClientHolder&) = delete;
  ClientHolder& operator=(const ClientHolder&) = delete;
  TestClient* operator->() const { return client; }
  TestClient& operator*() const { return *client; }
  TestClient* client;
};

}  // namespace vexel::client::testing
