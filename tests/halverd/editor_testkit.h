#pragma once
// The plug-in's real client and editor, opened in the headless window, with a host that
// records what the editor tells it. Opening decodes the large background maps, so tests
// share one session where they can.
#include <cmath>
#include <mutex>
#include <vector>

#include "halverd/gui.h"
#include "halverd/main.h"
#include "vexel/client/params.h"
#include "vexel/core/object.h"
#include "vexel/window/headlesswindow.h"

namespace halverd::testkit {

using vexel::client::DAW;
using vexel::client::PluginFormat;

// What the editor tells the host: gestures and automation, in order.
class RecordingHost final : public vexel::client::IHostCommand {
 public:
  struct Call {
    char kind;  // 'b' begin, 'a' automate, 'e' end
    int32_t index;
    float normalized;
  };
  void beginParamEdit(int32_t index) override { record({'b', index, 0.0f}); }
  void paramAutomate(int32_t index, float normalized) override { record({'a', index, normalized}); }
  void endParamEdit(int32_t index) override { record({'e', index, 0.0f}); }
  bool requestResize(int32_t, int32_t) override { return false; }
  bool notifyResized() override { return true; }
  DAW getDAW() override { return DAW::FLStudio; }
  PluginFormat getPluginFormat() override { return PluginFormat::FLStudio; }

  std::vector<Call> calls() {
    std::lock_guard<std::mutex> guard(mutex_);
    return calls_;
  }
  void clear() {
    std::lock_guard<std::mutex> guard(mutex_);
    calls_.clear();
  }
  // Whether the host was told of a change of this parameter inside a gesture.
  bool sawGestureOn(int32_t index) {
    bool begun = false, automated = false, ended = false;
    for (const Call& c : calls()) {
      if (c.index != index) continue;
      begun |= c.kind == 'b';
      automated |= begun && c.kind == 'a';
      ended |= automated && c.kind == 'e';
    }
    return ended;
  }

 private:
  void record(Call c) {
    std::lock_guard<std::mutex> guard(mutex_);
    calls_.push_back(c);
  }
  std::mutex mutex_;
  std::vector<Call> calls_;
};

// The editor of a real client, open in the headless window at its default size.
class EditorSession {
 public:
  EditorSession() : client(vexel::client::createClient<HalverdClient>()) {
    client->setHostCommand(&host);
    editor = static_cast<HalverdGUI*>(client->ensureGraphics());
    editor->openUI(nullptr, nullptr, client, vexel::gui::WindowBackend::headless);
    frame();
  }
  ~EditorSession() {
    vexel::destroyObject(client);
  }
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  vexel::window::HeadlessWindow& window() { return *static_cast<vexel::window::HeadlessWindow*>(editor->window()); }
  // One period of the 15 ms timer: tick, then paint what it invalidated.
  void frame() {
    window().advanceClock(15);
    window().tick();
    window().paint();
  }
  // Lays the editor out at the new size; the next frame draws it.
  void resize(int32_t width, int32_t height) { window().requestResize(width, height, false); }
  void click(int32_t x, int32_t y) {
    window().mouseMove(x, y);
    window().mouseDown(vexel::gui::MouseButton::left, vexel::window::MouseKeyFlags::left);
    window().mouseUp(vexel::gui::MouseButton::left);
    frame();
  }
  // A vertical drag from the element's centre; negative dy moves up.
  void drag(vexel::gui::UIElement* element, int32_t dy) {
    const vexel::gui::IntRect r = element->position();
    const int32_t x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
    window().mouseMove(x, y);
    window().mouseDown(vexel::gui::MouseButton::left, vexel::window::MouseKeyFlags::left);
    for (int32_t step = 1; step <= 4; ++step) {
      window().mouseMove(x, y + dy * step / 4, vexel::window::MouseKeyFlags::left);
      frame();
    }
    window().mouseUp(vexel::gui::MouseButton::left);
    frame();
  }
  vexel::client::Parameter& param(HalverdParam p) { return *client->parameter(size_t(p)); }
  void setFromHost(HalverdParam p, double normalized) { client->setParameterFromHost(p, float(normalized)); }
  double value(HalverdParam p) { return param(p).getNormalized(); }

  RecordingHost host;
  HalverdClient* client;
  HalverdGUI* editor;
};

}  // namespace halverd::testkit
