/*
 * Builds one line of text from parameter events and shows it for a limited time. An edit gesture
 * sets a flag for its parameter, and a change while that flag is set rewrites text_ through
 * showEdit; the start of a hover can do so through showHover. Both only set textChanged_ and reset
 * a timer under lock_; onAnimate turns that into a redraw, hides the hint when both timers have
 * run out and counts down a message. drawRaw works from the copy that shown() takes under the same
 * lock.
 */
#include "tolvar/gui/globalhint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tolvar::gui {

using vexel::LockGuard;

UIGlobalHint::UIGlobalHint(vexel::gui::UIContext* context, int32_t paramCount, Parameter* const* params,
                           vexel::graphics::Font* font)
    : UIElement(context, vexel::gui::ElementFlags::raw | vexel::gui::ElementFlags::animated), font_(font) {
  lock_.create();
  const size_t count = paramCount > 0 ? size_t(paramCount) : 0;
  editing_.resize(count);
  hovered_.resize(count);
  if (count > 0) std::memset(editing_.data(), 0, count);
  if (count > 0) std::memset(hovered_.data(), 0, count);
  params_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    params_[i] = params[i];
    indexOf_.insert(params[i], int32_t(i));
    // Parameters that are not automatable keep their index for direct showHover and showEdit
    // calls, but this element does not register for their events.
    if (params[i]->isAutomatable()) listenTo(*params[i], this);
  }
}

UIGlobalHint::~UIGlobalHint() {
  for (Parameter* p : params_)
    if (p->isAutomatable()) stopListening(*p, this);
}

int32_t UIGlobalHint::indexOf(Parameter* p) {
  const auto* entry = indexOf_.find(p);
  return entry ? entry->value : -1;
}

bool UIGlobalHint::isEditing(int32_t index) {
  // The flags are plain bytes in a Vec, so atomic_ref supplies the atomic access; the acquire load
  // pairs with the release store in setEditing.
  return std::atomic_ref<uint8_t>(editing_[size_t(index)]).load(std::memory_order_acquire) != 0;
}

void UIGlobalHint::setEditing(int32_t index, bool on) {
  std::atomic_ref<uint8_t>(editing_[size_t(index)]).store(on ? 1 : 0, std::memory_order_release);
}

bool UIGlobalHint::isHovered(int32_t index) {
  return std::atomic_ref<uint8_t>(hovered_[size_t(index)]).load(std::memory_order_acquire) != 0;
}

void UIGlobalHint::setHovered(int32_t index, bool on) {
  std::atomic_ref<uint8_t>(hovered_[size_t(index)]).store(on ? 1 : 0, std::memory_order_release);
}

void UIGlobalHint::onBeginParameterEdit(Parameter* p) {
  const int32_t i = indexOf(p);
  if (showOnEdit.load(std::memory_order_relaxed) && i >= 0) setEditing(i, true);
}

void UIGlobalHint::onEndParameterEdit(Parameter* p) {
  const int32_t i = indexOf(p);
  if (showOnEdit.load(std::memory_order_relaxed) && i >= 0) setEditing(i, false);
}

// Changes without an open edit (the host's automation, presets) show nothing.
void UIGlobalHint::onParameterChanged(Parameter* p) {
  const int32_t i = indexOf(p);
  if (showOnEdit.load(std::memory_order_relaxed) && i >= 0 && isEditing(i)) showEdit(i);
}

void UIGlobalHint::onBeginParameterHover(Parameter* p) {
  const int32_t i = indexOf(p);
  if (i < 0) return;
  setHovered(i, true);
  if (showOnHover) showHover(i);
}

// The hint stays; it disappears by time.
void UIGlobalHint::onEndParameterHover(Parameter* p) {
  const int32_t i = indexOf(p);
  if (i >= 0) setHovered(i, false);
}

UIGlobalHint::Parts UIGlobalHint::partsOf(int32_t index, char* valueText) {
  const Parameter& p = *params_[size_t(index)];
  p.toDisplay(valueText, kTextCapacity);
  const vexel::client::Text label = p.label();
  return {p.name(), valueText, spaceBeforeLabel && label.length > 0 ? " " : "", label};
}

void UIGlobalHint::finishText(int written) {
  if (written < 0) text_[0] = '\0';
  text_[kTextCapacity - 1] = '\0';
  // snprintf returns the length the full text would have had, so the length actually kept, at most
  // 255, is measured instead.
  textLength_ = std::strlen(text_);
}

void UIGlobalHint::showHover(int32_t index) {
  if (index < 0 || size_t(index) >= params_.size()) return;
  LockGuard guard(lock_);
  textChanged_ = true;
  timeSinceHover_ = 0.0;
  // A control over two parameters hovers both, as its drag edits both.
  const int32_t other = hoverIndex_;
  hoverIndex_ = index;
  formatText(index, other >= 0 && other != index && isHovered(other) ? other : -1);
}

void UIGlobalHint::showEdit(int32_t index) {
  if (index < 0 || size_t(index) >= params_.size()) return;
  LockGuard guard(lock_);
  textChanged_ = true;
  timeSinceEdit_ = 0.0;
  int32_t other = lastEditIndex_;
  // With edits of A and B both open, a change of A and then of B shows B, A; another change of B
  // finds A in previousEditIndex_, and a change of A then shows A, B.
  if (index == lastEditIndex_) {
    other = previousEditIndex_;
  } else {
    previousEditIndex_ = lastEditIndex_;
    lastEditIndex_ = index;
  }
  // The changed parameter first; a second one only while its own edit is still open.
  formatText(index, other >= 0 && isEditing(other) ? other : -1);
}

void UIGlobalHint::formatText(int32_t index, int32_t other) {
  const Parts a = partsOf(index, firstValue_);
  if (other < 0) {
    finishText(std::snprintf(text_, kTextCapacity, "%.*s = %s%s%.*s", int(a.name.length), a.name.chars, a.value,
                             a.separator, int(a.label.length), a.label.chars));
    return;
  }
  const Parts b = partsOf(other, secondValue_);
  finishText(std::snprintf(text_, kTextCapacity, "%.*s = %s%s%.*s   %.*s = %s%s%.*s", int(a.name.length),
                           a.name.chars, a.value, a.separator, int(a.label.length), a.label.chars,
                           int(b.name.length), b.name.chars, b.value, b.separator, int(b.label.length),
                           b.label.chars));
}

void UIGlobalHint::showMessage(std::string_view text, int32_t durationMs) {
  const size_t n = std::min(text.size(), kTextCapacity);
  {
    LockGuard guard(lock_);
    // An empty view may hold a null pointer, which memcpy must not be given even for a size of 0.
    if (n > 0) std::memcpy(message_, text.data(), n);
    messageLength_ = n;
    messageTimeLeft_.store(double(durationMs) * 0.001);
    messageActive_.store(durationMs > 0);
  }
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

void UIGlobalHint::onAnimate(double dt, double) {
  bool redraw;
  {
    LockGuard guard(lock_);
    redraw = textChanged_;
    textChanged_ = false;
    // Both timers start at infinity, where adding dt changes nothing, so no hint shows before the
    // first event. Visibility is tested before dt is added, so a fresh hint gets its first pass at
    // time 0.
    const bool visible = showDuration > timeSinceEdit_ || showDuration > timeSinceHover_;
    if (visible != hintVisible_) {
      hintVisible_ = visible;
      redraw = true;
    }
    const double left = messageTimeLeft_.load();
    if (left > 0.0) {
      // A message of 250 ms with dt 0.1 leaves 0.15, 0.05 and then 0, and that last step asks for
      // the redraw that removes it.
      const float next = std::max(0.0f, float(left) - float(dt));
      messageTimeLeft_.store(next);
      messageActive_.store(next > 0.0f);
      if (next <= 0.0f) redraw = true;  // the message has ended
    }
    timeSinceEdit_ += dt;
    timeSinceHover_ += dt;
  }
  if (redraw) setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

// Copied under the lock: a parameter change on another thread may rewrite the text while
// a worker draws.
UIGlobalHint::Shown UIGlobalHint::shown() {
  Shown s;
  LockGuard guard(lock_);
  // A running message wins over the hint, whose timers go on meanwhile, so the hint may have
  // expired by the time the message ends.
  s.isMessage = messageActive_.load();
  s.visible = s.isMessage || hintVisible_;
  const char* from = s.isMessage ? message_ : text_;
  s.length = s.isMessage ? messageLength_ : textLength_;
  // Only length bytes are copied and no terminator is added, as a message may fill all 256 bytes;
  // read the text through view().
  std::memcpy(s.text, from, s.length);
  return s;
}

void UIGlobalHint::drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) {
  const Shown s = shown();
  if (!s.visible || !font_) return;
  const RGBA8 colour = s.isMessage ? messageColor : hintColor;
  const float ax = float(width()) * 0.5f + textOffsetX;
  const float ay = float(height()) * 0.5f + textOffsetY;
  const int32_t horizontal =
      alignLeft ? vexel::graphics::HorizontalPlacement::left : vexel::graphics::HorizontalPlacement::centre;
  for (int32_t i = 0; i < areaCount; ++i) {
    const IntRect& r = areas[i];
    const ImageRef<RGBA8> target = image.crop(r);
    if (target.width <= 0 || target.height <= 0) continue;
    // The anchor is in element coordinates while the target begins at the area's corner: anchor
    // 200 with x0 150 lands at 50, so text crossing several areas joins up.
    vexel::graphics::fillText(target, *font_, s.view(), fontSize, letterSpacing, colour, ax - float(r.x0),
                              ay - float(r.y0), horizontal, vexel::graphics::VerticalPlacement::baseline,
                              {0, 0, target.width, target.height});
  }
}

}  // namespace tolvar::gui
