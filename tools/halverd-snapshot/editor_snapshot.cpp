/*
 * Steers the plug-in's editor in a headless window, one timer period at a time. Each frame sends a
 * tick of test audio through the client if a signal is present, then advances the virtual clock,
 * ticks and paints. open() has to come before anything that reaches the window, because the editor
 * pointer is null until then. Feeding and placing both start with a reset of the engine, which
 * also gives the audio buffers their size.
 */
#include "editor_snapshot.h"

#include <algorithm>
#include <cmath>

#include "tolvar/gui/dropdown.h"
#include "vexel/core/object.h"
#include "vexel/window/messagetranslation.h"

namespace halverd::snapshot {

EditorSnapshot::EditorSnapshot() : client_(vexel::client::createClient<HalverdClient>()) {
  client_->setHostCommand(&host_);
}

EditorSnapshot::~EditorSnapshot() { vexel::destroyObject(client_); }

void EditorSnapshot::open(int32_t width, int32_t height) {
  editor_ = static_cast<HalverdGUI*>(client_->ensureGraphics());
  editor_->openUI(nullptr, nullptr, client_, vexel::gui::WindowBackend::headless);
  window().requestResize(width, height, false);
  frame();
}

void EditorSnapshot::frame() {
  if (signal_) {
    signal_->fill(inL_.data(), inR_.data(), kFramesPerTick);
    processChunk();
  }
  window().advanceClock(kFrameMs);
  window().tick();
  window().paint();
}

void EditorSnapshot::frames(int32_t count) {
  for (int32_t i = 0; i < count; ++i) frame();
}

void EditorSnapshot::startEngine() {
  client_->resetFromHost(kFeedRate, kFramesPerTick, 2, 2);
  position_ = 0;
  // processChunk hands out raw pointers and reads kFramesPerTick samples from each input, so the
  // buffers need this size before the first chunk.
  for (auto* v : {&inL_, &inR_, &outL_, &outR_}) v->assign(kFramesPerTick, 0.0f);
}

// The host plays from the start, so that tempo-synced settings follow its position.
void EditorSnapshot::processChunk() {
  const float* in[2] = {inL_.data(), inR_.data()};
  float* out[2] = {outL_.data(), outR_.data()};
  vexel::client::TimeInfo time{kTempo, position_, 1};
  client_->processAudioFromHost(2, in, 2, out, kFramesPerTick, time, false);
  position_ += kFramesPerTick;
}

void EditorSnapshot::feed(double seconds) {
  startEngine();
  signal_.emplace(kFeedRate);
  // Rounded up to whole ticks: 1 second is 48000 / 720 = 66.7, so 67 frames run.
  frames(int32_t(std::ceil(seconds * kFeedRate / kFramesPerTick)));
}

void EditorSnapshot::placeAtStart() {
  startEngine();
  // No test signal is created here, so the frames that follow send no further audio unless feed()
  // has been called.
  processChunk();
}

void EditorSnapshot::pointAt(vexel::gui::UIElement* element, int32_t dy) {
  const vexel::gui::IntRect r = element->position();
  const vexel::gui::IntRect ui = editor_->uiRect();
  const auto* list = dynamic_cast<tolvar::gui::UIDropdown*>(element);
  const int32_t y = list ? r.y0 + list->rowHeight() / 2 : (r.y0 + r.y1) / 2;
  // The element's rectangle is offset by the editor's own origin within the window. The last
  // argument reports the left button as held between press() and release(), so that the move
  // counts as part of a drag.
  window().mouseMove(ui.x0 + (r.x0 + r.x1) / 2, ui.y0 + y + dy, dragging_ ? 1u : 0u);
}

void EditorSnapshot::press() {
  window().mouseDown(vexel::gui::MouseButton::left, vexel::window::MouseKeyFlags::left);
  dragging_ = true;
}

void EditorSnapshot::release() {
  window().mouseUp(vexel::gui::MouseButton::left);
  dragging_ = false;
}

}  // namespace halverd::snapshot
