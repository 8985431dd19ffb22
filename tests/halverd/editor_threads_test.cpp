// The host automates from a thread of its own while the editor is first built and opened,
// then opened and closed again: no notice reaches a control of an unfinished editor.
// Run under ThreadSanitizer, which reports any such notice as a race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "halverd/gui.h"
#include "halverd/halverd_param.h"
#include "halverd/main.h"
#include "vexel/core/object.h"
#include "vexel/gui/graphics.h"
#include "vexel/window/headlesswindow.h"

namespace halverd {
namespace {

// Sweeps every parameter through eleven steps until told to stop.
class HostAutomation {
 public:
  explicit HostAutomation(HalverdClient& client)
      : thread_([this, &client] {
          for (int32_t step = 0; !stop_.load(std::memory_order_acquire); ++step)
            for (int32_t p = 0; p < kParamCount; ++p) client.setParameterFromHost(p, float((step + p) % 11) / 10.0f);
        }) {}
  ~HostAutomation() {
    stop_.store(true, std::memory_order_release);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(EditorThreads, OpeningAndClosingWhileTheHostAutomatesEveryParameter) {
  constexpr int32_t kRounds = 3, kOpensPerRound = 3;
  for (int32_t round = 0; round < kRounds; ++round) {
    HalverdClient* client = vexel::client::createClient<HalverdClient>();
    {
      HostAutomation automation(*client);
      for (int32_t open = 0; open < kOpensPerRound; ++open) {
        vexel::client::IGraphics* editor = client->ensureGraphics();
        ASSERT_NE(editor->openUI(nullptr, nullptr, client, vexel::gui::WindowBackend::headless), 0);
        auto& window = *static_cast<vexel::window::HeadlessWindow*>(static_cast<HalverdGUI*>(editor)->window());
        for (int32_t f = 0; f < 2; ++f) {
          window.advanceClock(15);
          window.tick();
          window.paint();
        }
        editor->closeUI();
      }
    }
    vexel::destroyObject(client);
  }
}

}  // namespace
}  // namespace halverd
