#pragma once
// One line of text on the raw layer naming the parameter the user touches, as
// "name = value label": the one being edited (two while two edits overlap, the latest
// change first) or, when asked, the one under the mouse (two while a control hovers two,
// the later first). It fades out of view a while
// after its last update, and a timed message in its own colour can replace it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "vexel/client/params.h"
#include "vexel/core/btree.h"
#include "vexel/core/sync.h"
#include "vexel/core/vec.h"
#include "vexel/graphics/font.h"
#include "vexel/gui/element.h"

namespace tolvar::gui {

using vexel::client::Parameter;
using vexel::graphics::ImageRef;
using vexel::graphics::IntRect;
using vexel::graphics::RGBA8;

class UIGlobalHint : public vexel::gui::UIElement, public vexel::client::IParameterListener {
 public:
  static constexpr size_t kTextCapacity = 256;

  double showDuration = 4.0;  // seconds a hint stays after its last update
  float fontSize = 15.0f;
  float textOffsetX = 0.0f;  // anchor offset from the element's centre
  float textOffsetY = 0.0f;
  float letterSpacing = 0.0f;
  RGBA8 hintColor{200, 200, 210, 200};
  RGBA8 messageColor{200, 100, 100, 200};
  std::atomic<bool> showOnEdit{true};  // read on whichever thread changes a parameter
  bool showOnHover = false;
  bool alignLeft = false;         // the text starts at the anchor instead of centring on it
  bool spaceBeforeLabel = false;  // one space between the value and a non-empty unit label

  // Listens to every automatable parameter of the array (copied); the font is not owned.
  UIGlobalHint(vexel::gui::UIContext* context, int32_t paramCount, Parameter* const* params,
               vexel::graphics::Font* font);
  ~UIGlobalHint() override;

  void drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) override;
  void onAnimate(double dt, double time) override;

  // At most 256 bytes are kept. A duration of 0 ms or less shows nothing.
  virtual void showMessage(std::string_view text, int32_t durationMs);
  virtual void showHover(int32_t index);
  virtual void showEdit(int32_t index);

  void onParameterChanged(Parameter* p) override;
  void onBeginParameterEdit(Parameter* p) override;
  void onEndParameterEdit(Parameter* p) override;
  void onBeginParameterHover(Parameter* p) override;
  void onEndParameterHover(Parameter* p) override;

  // What the next drawing shows, taken as one consistent copy.
  struct Shown {
    bool visible;
    bool isMessage;
    size_t length;
    char text[kTextCapacity];
    std::string_view view() const { return {text, length}; }
  };
  Shown shown();

 private:
  struct AddressOrder {
    static bool less(Parameter* a, Parameter* b) { return uintptr_t(a) < uintptr_t(b); }
  };

  // The four strings of "name = value<sep>label"; the value text is written to valueText.
  struct Parts {
    vexel::client::Text name;
    const char* value;
    const char* separator;
    vexel::client::Text label;
  };

  // -1 for a parameter that is not in the list.
  int32_t indexOf(Parameter* p);
  bool isEditing(int32_t index);
  void setEditing(int32_t index, bool on);
  bool isHovered(int32_t index);
  void setHovered(int32_t index, bool on);
  // These three run under lock_. formatText shows index alone when other is -1, else
  // index followed by other.
  Parts partsOf(int32_t index, char* valueText);
  void formatText(int32_t index, int32_t other);
  void finishText(int written);

  vexel::Vec<uint8_t> editing_;  // 1 while an edit gesture on that parameter is open; atomic bytes
  vexel::Vec<uint8_t> hovered_;  // 1 while the mouse is over a control of that parameter; atomic bytes
  vexel::LazyMutex lock_;
  vexel::graphics::Font* font_;
  vexel::Vec<Parameter*> params_;
  vexel::BTree<Parameter*, int32_t, AddressOrder> indexOf_;
  // Under lock_ from here on.
  bool textChanged_ = false;
  int32_t previousEditIndex_ = -1;
  int32_t lastEditIndex_ = -1;
  int32_t hoverIndex_ = -1;
  size_t textLength_ = 0;
  char text_[kTextCapacity] = {};
  char firstValue_[kTextCapacity] = {};
  char secondValue_[kTextCapacity] = {};
  double timeSinceEdit_ = std::numeric_limits<double>::infinity();
  double timeSinceHover_ = std::numeric_limits<double>::infinity();
  bool hintVisible_ = false;
  size_t messageLength_ = 0;
  char message_[kTextCapacity] = {};
  // Stored atomically as well, so that they can be read without the lock.
  std::atomic<bool> messageActive_{false};
  std::atomic<double> messageTimeLeft_{0.0};
};

}  // namespace tolvar::gui
