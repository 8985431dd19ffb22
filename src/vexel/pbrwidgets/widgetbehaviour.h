#pragma once
// What every parameter-bound widget does the same way. New widgets build on these instead
// of repeating the rules:
//  - ParamRef<kinds>: the parameter a widget is bound to. Passing a kind the widget does not
//    support is a compile-time error; a Parameter* of erased kind is checked when the value
//    first changes (fatal trap).
//  - EditGesture: one user change is one gesture, begin, set, end. A drag keeps its gesture
//    open from onBeginDrag to onStopDrag; a wheel step or a reset brackets its single set.
//  - ParamRef::setNormalized / resetToDefault: the kind's set-from-GUI operation, which
//    always tells the host (paramAutomate) and every listener, changed value or not.
//  - isFine / fineFactor: ctrl or shift gives a tenth of the step; float parameters only.
//  - isResetClick: alt-click resets to the default; knobs and sliders also take a double click.
//  - DragClamps: vertical drags move the normalized value by dy / height x sensitivity,
//    upward increasing; a drag that pushed the value to 0 or 1 ignores motion beyond until
//    the pointer returns to where the limit was reached.
//  - wheelTarget: one notch moves an integer parameter by one value, a float one by
//    1 / steps of its range.
//  - animateToward: exponential approach to a target, stored (and worth a redraw) only
//    while a step exceeds 0.001.
//  - pointerLook: hovered or dragged as the UI context sees it; dragged wins over hovered.
//    A refused or disabled look is the widget's own and wins over both.
//  - brighten / writeEmission: a widget lights itself through the diffuse map's alpha byte.
//  - RedrawOnChange: the listener that registers (through the widget's context) for the
//    widget's lifetime. A change from whatever thread only raises its pending flag; at the
//    next tick the whole widget is marked dirty once, and only when its value differs from
//    the one it was last marked for.
#include <cstdint>
#include <limits>
#include <type_traits>

#include "vexel/client/params.h"
#include "vexel/gui/element.h"
#include "vexel/gui/pendingchanges.h"

namespace vexel::pbrwidgets {

using client::BoolParameter;
using client::FloatParameter;
using client::IntegerParameter;
using client::Parameter;
using graphics::ImageRef;
using graphics::IntRect;
using graphics::L16;
using graphics::RGBA8;
using gui::MouseState;
using gui::UIElement;

namespace ParamKinds {
enum : uint32_t { boolKind = 1, integerKind = 2, floatKind = 4 };
}  // namespace ParamKinds

// Traps unless the parameter's kind is among `kinds`; the enumeration kind counts as integer.
void requireKind(const Parameter& p, uint32_t kinds);
// The kind's set-from-GUI with a normalized value: float and integer kinds only.
void setNormalizedFromGUI(Parameter& p, uint32_t kinds, double normalized);
// The kind's set-from-GUI with the default value (clamped to the range).
void resetToDefaultFromGUI(Parameter& p, uint32_t kinds);

template <uint32_t Kinds>
class ParamRef {
 public:
  // Whether a parameter of static type P may be bound; Parameter itself is checked later.
  template <typename P>
  static constexpr bool supports() {
    if constexpr (std::is_base_of_v<FloatParameter, P>) return (Kinds & ParamKinds::floatKind) != 0;
    if constexpr (std::is_base_of_v<IntegerParameter, P>) return (Kinds & ParamKinds::integerKind) != 0;
    if constexpr (std::is_base_of_v<BoolParameter, P>) return (Kinds & ParamKinds::boolKind) != 0;
    return false;
  }

  // Implicit, so that widgets take typed pointers as they come.
  template <typename P>
    requires(std::is_same_v<P, Parameter> || supports<P>())
  ParamRef(P* p) : p_(p) {}

  Parameter& operator*() const { return *p_; }
  Parameter* operator->() const { return p_; }
  Parameter* get() const { return p_; }
  void setNormalized(double n) const { setNormalizedFromGUI(*p_, Kinds, n); }
  void resetToDefault() const { resetToDefaultFromGUI(*p_, Kinds); }

 private:
  Parameter* p_;
};

class EditGesture {
 public:
  explicit EditGesture(Parameter& p) : p_(p) { p_.beginParamEdit(); }
  ~EditGesture() { p_.endParamEdit(); }
  EditGesture(const EditGesture&) = delete;
  EditGesture& operator=(const EditGesture&) = delete;

 private:
  Parameter& p_;
};

inline bool isFine(const MouseState& s) { return s.ctrl || s.shift; }
// The single-precision 0.1.
inline float fineFactor(const MouseState& s) { return isFine(s) ? 0.1f : 1.0f; }
inline bool isResetClick(const MouseState& s, bool isDoubleClick, bool doubleClickResets) {
  return s.alt || (doubleClickResets && isDoubleClick);
}

struct DragClamps {
  float zeroY = std::numeric_limits<float>::infinity();
  float oneY = -std::numeric_limits<float>::infinity();

  void reset() { *this = DragClamps{}; }
  // For a move to pointer row y from normalized `start` toward `target`: false when the
  // move lies beyond a clamp point and is ignored; otherwise *clamped is the target in
  // [0, 1] and the clamp points follow it. NaN points count as none.
  bool apply(float y, double start, double target, double* clamped);
};

// Normalized value after a wheel move of wheelY notches from `current`, in [0, 1]. One notch
// is one value of an integer parameter (also of a two-valued one) and 1 / floatSteps of a
// float parameter's range, a tenth of that when fine.
double wheelTarget(Parameter& p, double current, int32_t wheelY, const MouseState& s, float floatSteps);

// value = value x e + target x (1 - e), e = exp(-rate x dt); stored and true only when the
// step exceeds 0.001, so a settled animation stops asking for redraws.
bool animateToward(float& value, float target, double rate, double dt);

enum class PointerLook { idle, hovered, dragged };
PointerLook pointerLook(const UIElement& e);

inline uint8_t brighten(uint8_t emission, int32_t amount) {
  const int32_t e = int32_t(emission) + amount;
  return uint8_t(e < 0 ? 0 : e > 255 ? 255 : e);
}
// Sets the alpha byte (the emission) of every diffuse pixel of r, clipped to the view;
// colours stay.
void writeEmission(const ImageRef<RGBA8>& diffuse, const IntRect& r, uint8_t emission);

class RedrawOnChange final : public client::IParameterListener, private gui::PendingChange {
 public:
  RedrawOnChange(UIElement& owner, Parameter& p);
  ~RedrawOnChange() { owner_.stopListening(p_, this); }
  RedrawOnChange(const RedrawOnChange&) = delete;
  RedrawOnChange& operator=(const RedrawOnChange&) = delete;
  void onParameterChanged(Parameter*) override;

 private:
  // At the tick: the whole owner is marked when the value differs from the one of the
  // last mark, or when a change came while a frame drew (the frame may show either).
  void settle() override;
  void afterFrame() override;

  UIElement& owner_;
  Parameter& p_;
  gui::ValueNotices notices_;
  // UI thread only.
  uint64_t markedBits_ = 0;
  bool marked_ = false;
  bool remark_ = false;
  uint32_t noticesAtSettle_ = 0;
};

}  // namespace vexel::pbrwidgets
