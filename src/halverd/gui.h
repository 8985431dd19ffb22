#pragma once
// The plug-in's editor: the lit background with every control bound to its parameter, the
// two displays fed from the audio thread, and the console. The client creates it at the
// first request for its graphics and keeps it for its own lifetime.
#include <cstdint>
#include <string_view>

#include "halverd/display_feeds.h"
#include "vexel/graphics/font.h"
#include "vexel/pbrwidgets/pbrbackgroundgui.h"

namespace vexel::pbrwidgets {
class UIColorCorrection;
class UIKnob;
class UILogo;
class UIOnOffSwitch;
class UISlider;
}  // namespace vexel::pbrwidgets
namespace vexel::flatwidgets {
class UIWindowResizer;
}
namespace tolvar::gui {
class UIClickableValue;
class UICondKnob;
class UIDropdown;
class UIGlobalHint;
class UIPushRadio;
class UIXYController;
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

  // The controls, for the host tools and tests; the element tree owns them.
  struct Controls {
    vexel::pbrwidgets::UISlider* outputLevel;
    vexel::pbrwidgets::UIKnob* stereoWidth;
    vexel::pbrwidgets::UIKnob* globalAmount;
    vexel::pbrwidgets::UIKnob* tiltFilter;
    tolvar::gui::UICondKnob* reverbDecay;
    PhaseDisplay* phase;
    vexel::pbrwidgets::UIKnob* panDelay;
    vexel::pbrwidgets::UIKnob* panLevel;
    vexel::pbrwidgets::UIKnob* panSpectral;
    vexel::pbrwidgets::UIKnob* farWidth;
    tolvar::gui::UICondKnob* farEarly;
    tolvar::gui::UICondKnob* farLateMix;
    tolvar::gui::UICondKnob* roomSize;
    tolvar::gui::UICondKnob* predelayTime;
    tolvar::gui::UICondKnob* reverbLateMix;
    vexel::pbrwidgets::UIOnOffSwitch* checkMono;
    vexel::pbrwidgets::UIOnOffSwitch* reverbEnable;
    vexel::pbrwidgets::UIKnob* lfoPan;
    vexel::pbrwidgets::UIKnob* lfoFar;
    vexel::pbrwidgets::UIKnob* lfoTilt;
    vexel::pbrwidgets::UIKnob* lfoGain;
    vexel::pbrwidgets::UIKnob* lfoPhase;
    tolvar::gui::UICondKnob* lfoFreq;
    tolvar::gui::UIPushRadio* roomAlgorithm;
    tolvar::gui::UIPushRadio* predelayMode;
    tolvar::gui::UICondKnob* roomBass;
    tolvar::gui::UICondKnob* roomTail;
    vexel::pbrwidgets::UIColorCorrection* colorCorrection;
    tolvar::gui::UIDropdown* lfoTempo;
    tolvar::gui::UIDropdown* lfoWave;
    tolvar::gui::UIDropdown* delaySync;
    vexel::pbrwidgets::UILogo* logo;
    PanoramaDisplay* panorama;
    tolvar::gui::UIClickableValue* clickableValues[16];
    vexel::pbrwidgets::UIOnOffSwitch* circuitBend[6];
    vexel::pbrwidgets::UIOnOffSwitch* delayEnable;
    tolvar::gui::UICondKnob* delayTime;
    tolvar::gui::UICondKnob* delayHighCut;
    tolvar::gui::UICondKnob* delayLowCut;
    tolvar::gui::UICondKnob* delayDiffusion;
    tolvar::gui::UIXYController* xyPad;
    tolvar::gui::UIGlobalHint* hint;
    vexel::flatwidgets::UIWindowResizer* resizer;
    tolvar::os::UITolvarConsole* console;
    tolvar::os::UITolvarConsoleHint* consoleHint;
  };
  const Controls& controls() const { return c_; }

 private:
  void setLighting();
  void createControls();
  tolvar::gui::UIDropdown* dropdown(int32_t param, std::string_view* labels, int32_t capacity);

  HalverdClient& client_;
  vexel::graphics::Font uiFont_;
  Controls c_{};
  // The drop-downs show the parameters' own label texts.
  std::string_view lfoTempoLabels_[14];
  std::string_view lfoWaveLabels_[10];
  std::string_view delaySyncLabels_[11];
};

}  // namespace halverd
