#pragma once
// Named parameters on the recording host of the widget tests, the interface font, and
// drawing a raw-layer element onto a plain picture for golden comparisons.
#include <string>
#include <utility>
#include <vector>

#include "controls_fixtures.h"  // generated: the font and the golden pictures
#include "vexel/core/object.h"
#include "vexel/graphics/font.h"
#include "vexel/graphics/golden_image.h"
#include "vexel/pbrwidgets/widget_testkit.h"

namespace tolvar::gui::testkit {

using vexel::graphics::OwnedImage;
using vexel::graphics::RGBA8;
using vexel::pbrwidgets::testkit::ParamHost;

// Parameters built with their own names and labels, reporting to the recording host.
class NamedParams {
 public:
  NamedParams() = default;
  NamedParams(const NamedParams&) = delete;
  NamedParams& operator=(const NamedParams&) = delete;
  ~NamedParams() {
    for (vexel::client::Parameter* p : owned_) vexel::destroyObject(p);
  }

  // P(index, args...); indices count from 100, clear of the host's own parameters.
  template <typename P, typename... Args>
  P* make(Args&&... args) {
    P* p = vexel::createObject<P>(int32_t(100 + owned_.size()), std::forward<Args>(args)...);
    p->setClient(host.client.client);
    owned_.push_back(p);
    return p;
  }
  vexel::pbrwidgets::testkit::EventLog take() { return host.take(); }

  ParamHost host;

 private:
  std::vector<vexel::client::Parameter*> owned_;
};

inline vexel::graphics::Font& interfaceFont() {
  static vexel::graphics::Font font(kInterfaceFontSize, kInterfaceFont);
  return font;
}

constexpr RGBA8 kDark{34, 36, 40, 255};

// The element's raw drawing over a plain picture of its own size.
inline void drawRawOnDark(vexel::gui::UIElement& e, OwnedImage<RGBA8>& picture, RGBA8 background = kDark) {
  picture.setSize(e.width(), e.height());
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x) picture.at(x, y) = background;
  const vexel::graphics::IntRect whole{0, 0, picture.width, picture.height};
  e.drawRaw(picture.view(), 1, &whole);
}

inline std::string goldenPath(const char* name) { return std::string(HALVERD_CONTROLS_GOLDEN_DIR "/") + name; }

}  // namespace tolvar::gui::testkit
