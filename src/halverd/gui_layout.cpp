// The editor's reflow: every control at its design rectangle scaled to the root's width,
// the size-dependent settings, the buttons of the two push-button rows, and the handle and
// the grading that follow the window itself. It keeps no state: a second run at the same
// size moves nothing and marks nothing.
#include "halverd/editor_layout.h"
#include "halverd/gui.h"
#include "halverd/halverd_param.h"
#include "halverd/panorama.h"
#include "halverd/phasedisplay.h"
#include "tolvar/gui/clickablevalue.h"
#include "tolvar/gui/condknob.h"
#include "tolvar/gui/dropdown.h"
#include "tolvar/gui/globalhint.h"
#include "tolvar/gui/pushradio.h"
#include "tolvar/gui/xycontroller.h"
#include "tolvar/os/console.h"
#include "vexel/core/convert.h"
#include "vexel/flatwidgets/windowresizer.h"
#include "vexel/pbrwidgets/colorcorrection.h"
#include "vexel/pbrwidgets/knob.h"
#include "vexel/pbrwidgets/logo.h"
#include "vexel/pbrwidgets/onoffswitch.h"
#include "vexel/pbrwidgets/slider.h"

namespace halverd {
namespace {

using vexel::gui::IntRect;
namespace L = layout;

// One design coordinate at scale s: the float product rounded, halves away from zero.
int32_t scaled(int32_t v, float s) { return vexel::saturateRound<int32_t>(float(v) * s); }

IntRect scaled(const L::DesignRect& r, float s) { return {scaled(r.x0, s), scaled(r.y0, s), scaled(r.x1, s), scaled(r.y1, s)}; }

// setPosition marks, stores and re-lays out only a control whose rectangle changes.
void place(vexel::gui::UIElement* control, const L::DesignRect& r, float s) { control->setPosition(scaled(r, s)); }

// A row's button i selects value i, so each cap's rectangle goes to the value its label
// names; the table lists the caps in the order the wheel steps through them.
template <size_t N>
void buttonRects(tolvar::gui::UIPushRadio* row, const std::array<L::PushButton, N>& buttons, float s) {
  IntRect rects[N];
  for (size_t i = 0; i < N; ++i) rects[size_t(buttons[i].value)] = scaled(buttons[i].rect, s);
  row->setButtonRects(int32_t(N), rects);
}

template <size_t N>
void buttonValues(tolvar::gui::UIPushRadio* row, const std::array<L::PushButton, N>& buttons) {
  int32_t values[N];
  for (size_t i = 0; i < N; ++i) values[i] = buttons[i].value;
  row->setButtonValues(int32_t(N), values);
}

}  // namespace

void HalverdGUI::onReflow() {
  const int32_t w = width(), h = height();
  // A root without area would collapse every control and give the displays no radius.
  if (w <= 0 || h <= 0) return;
  const float s = float(w) / float(sizeConstraints_.defaultWidth);

  for (int32_t i = 0; i < L::kControlCount; ++i) {
    const L::Control& row = L::kControls[i];
    vexel::gui::UIElement* control = controls_[i];
    switch (row.widget) {
      case L::Widget::predelayButtons: {
        // The buttons first, so that the row's own reflow clips the new ones.
        auto* buttons = static_cast<tolvar::gui::UIPushRadio*>(control);
        buttonRects(buttons, L::kPredelayModeButtons, s);
        buttonValues(buttons, L::kPredelayModeButtons);
        place(control, row.rect, s);
        break;
      }
      case L::Widget::roomButtons: {
        auto* buttons = static_cast<tolvar::gui::UIPushRadio*>(control);
        buttonRects(buttons, L::kRoomAlgorithmButtons, s);
        place(control, row.rect, s);
        buttonValues(buttons, L::kRoomAlgorithmButtons);
        break;
      }
      case L::Widget::dropdown:
      case L::Widget::waveDropdown:
        place(control, row.rect, s);
        static_cast<tolvar::gui::UIDropdown*>(control)->fontSize = 13.0f * s;
        break;
      default:
        place(control, row.rect, s);
    }
  }
  for (int32_t i = 0; i < 16; ++i) place(p_.clickableValues[i], L::kClickableValues[i].rect, s);
  place(p_.hint, L::kHintLine, s);
  p_.hint->textOffsetY = 6.0f * s;
  p_.hint->fontSize = 15.0f * s;

  // These follow the window itself, whatever its scale.
  p_.colorCorrection->setPosition({0, 0, w, h});
  p_.resizer->setPosition({w - L::kResizerSize, h - L::kResizerSize, w, h});
  // The knobs' own marks are smaller than the others.
  for (int32_t i = 0; i < 16; ++i) {
    const int32_t p = L::kClickableValues[i].parameter;
    p_.clickableValues[i]->dotRadius = (p == kStereoWidth || p == kTiltFilter ? 2.2f : 3.0f) * s;
  }

  p_.console->updateLayout(s);
  p_.consoleHint->setPosition({scaled(2, s), scaled(2, s), scaled(24, s), scaled(24, s)});
}

}  // namespace halverd
