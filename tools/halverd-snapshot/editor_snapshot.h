#pragma once
// The plug-in's editor in the headless window, driven as the snapshot tool needs it: its
// timer frames on a virtual clock, the audio engine fed meanwhile or placed once at the
// transport's start, and the mouse on a control.
#include <cstdint>
#include <optional>
#include <vector>

#include "halverd/gui.h"
#include "halverd/main.h"
#include "test_signal.h"
#include "vexel/window/headlesswindow.h"

namespace halverd::snapshot {

// The host as far as the editor's gestures reach it: it hears and answers nothing.
class SilentHost final : public vexel::client::IHostCommand {
 public:
  void beginParamEdit(int32_t) override {}
  void paramAutomate(int32_t, float) override {}
  void endParamEdit(int32_t) override {}
  bool requestResize(int32_t, int32_t) override { return false; }
  bool notifyResized() override { return true; }
  vexel::client::DAW getDAW() override { return vexel::client::DAW::FLStudio; }
  vexel::client::PluginFormat getPluginFormat() override { return vexel::client::PluginFormat::FLStudio; }
};

class EditorSnapshot {
 public:
  static constexpr double kFeedRate = 48000.0;
  static constexpr int32_t kFrameMs = 15;
  static constexpr int32_t kFramesPerTick = 720;  // 15 ms of audio at 48 kHz
  static constexpr double kTempo = 120.0;

  EditorSnapshot();
  ~EditorSnapshot();
  EditorSnapshot(const EditorSnapshot&) = delete;
  EditorSnapshot& operator=(const EditorSnapshot&) = delete;

  HalverdClient& client() { return *client_; }
  HalverdGUI& editor() { return *editor_; }
  vexel::window::HeadlessWindow& window() { return *static_cast<vexel::window::HeadlessWindow*>(editor_->window()); }

  void open(int32_t width, int32_t height);
  // One timer period; while the engine runs, the audio of that period comes first.
  void frame();
  void frames(int32_t count);
  // Runs the engine on the test signal from the transport's start on, the displays
  // taking it in as the frames go by; the first seconds pass at once.
  void feed(double seconds);
  // The engine's first chunk at the transport's start, on silence: the displays show
  // where the settings place the sound then, as they do once audio runs.
  void placeAtStart();
  // The centre of a control, moved by dy; of a drop-down, the centre of its closed row
  // (the rest of its rectangle is the list it opens).
  void pointAt(vexel::gui::UIElement* element, int32_t dy);
  void press();
  void release();

 private:
  void startEngine();
  void processChunk();

  SilentHost host_;
  HalverdClient* client_;
  HalverdGUI* editor_ = nullptr;
  bool dragging_ = false;
  std::optional<render::TestSignal> signal_;
  int64_t position_ = 0;  // the transport, in frames
  std::vector<float> inL_, inR_, outL_, outR_;
};

}  // namespace halverd::snapshot
