#pragma once
// The plug-in's editor: the lit background with every control bound to its parameter, the
// two displays fed from the audio thread, and the console. The client creates it at the
// first request for its graphics and keeps it for its own lifetime.
#include <cstdint>
#include <string_view>

#include "halverd/display_feeds.h"
#include "halverd/editor_layout.h"
#include "vexel/graphics/font.h"
#include "vexel/pbrwidgets/pbrbackgroundgui.h"

namespace vexel::pbrwidgets {
class UIColorCorrection;
class UILogo;
}  // namespace vexel::pbrwidgets
namespace vexel::flatwidgets {
class UIWindowResizer;
}
namespace tolvar::gui {
class UIClickableValue;
class UIDropdown;
class UIGlobalHint;
}  // namespace tolvar::gui
namespace tolvar::os {
class UITolvarConsole;
class UITolvarConsoleHint;
}  // namespace tolvar::os

namespace halverd {

class HalverdClient;
class PanoramaDisplay;
class PhaseDisplay;

class HalverdGUI final : public vexel::pbrwidgets::PBRBackgroundGUI, public HalverdDisplayFeeds {
 public:
  explicit HalverdGUI(HalverdClient& client);
  ~HalverdGUI() override;

  // Lays the controls out on the design canvas scaled to the root's width.
  void onReflow() override;

  // Audio thread, while it holds the client's GUI flag: only the displays' feeds.
  void sendPanoramaFeedback(float pan, float far, float tiltDb, float gainModulation, float sampleRate) override;
  void sendPhaseSamples(const float* left, const float* right, int32_t frames, float sampleRate) override;

  // The controls of layout::kControls by row, for the host tools and tests; the element
  // tree owns them.
  vexel::gui::UIElement* control(int32_t row) const { return controls_[row]; }
  // The first control that shows `parameter` (layout::controlOf), or null.
  vexel::gui::UIElement* controlFor(int32_t parameter) const;
  template <class T>
  T* controlFor(int32_t parameter) const {
    return static_cast<T*>(controlFor(parameter));
  }

  // The logo and the two displays (rows of the table, by type: the displays take the audio
  // thread's feeds), and the parts outside the table.
  struct Parts {
    vexel::pbrwidgets::UILogo* logo;
    PhaseDisplay* phase;
    PanoramaDisplay* panorama;
    tolvar::gui::UIClickableValue* clickableValues[16];
    tolvar::gui::UIGlobalHint* hint;
    vexel::flatwidgets::UIWindowResizer* resizer;
    vexel::pbrwidgets::UIColorCorrection* colorCorrection;
    tolvar::os::UITolvarConsole* console;
    tolvar::os::UITolvarConsoleHint* consoleHint;
  };
  const Parts& parts() const { return p_; }

 private:
  void setLighting();
  void createControls();
  vexel::gui::UIElement* createControl(const layout::Control& row, std::string_view*& labels);
  void createParts();
  tolvar::gui::UIDropdown* dropdown(int32_t param, std::string_view*& labels);

  HalverdClient& client_;
  vexel::graphics::Font uiFont_;
  vexel::gui::UIElement* controls_[layout::kControlCount] = {};
  Parts p_{};
  // The drop-downs show the parameters' own label texts, the three lists one after another
  // (LFO Tempo, LFO Wave, Delay Sync); a longer list is a fatal trap at creation.
  std::string_view dropdownLabels_[14 + 10 + 11];
};

}  // namespace halverd
