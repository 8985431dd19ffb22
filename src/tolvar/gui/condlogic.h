#pragma once
// Decides from parameter values whether a control is enabled: up to 12 rules combined
// all-of or any-of, kept current by listening to the rules' parameters, with the owner
// marked dirty whenever the result changes. Forcing pushes each failing rule's parameter
// to a value that makes it hold, so touching a disabled control can switch on what it
// depends on.
#include <atomic>
#include <cstdint>
#include <limits>

#include "vexel/client/params.h"
#include "vexel/gui/element.h"

namespace tolvar::gui {

using vexel::client::Parameter;

namespace CondKind {
enum : int32_t {
  alwaysTrue = 0,
  alwaysFalse = 1,
  equal = 2,
  notEqual = 3,
  lessThan = 4,
  greaterThan = 5,
  notGreaterThan = 6,
  notLessThan = 7,
};
}  // namespace CondKind

namespace CondMode {
enum : int32_t { allOf = 0, anyOf = 1 };  // every value but anyOf is all-of
}  // namespace CondMode

struct CondRule {
  int32_t kind = CondKind::alwaysTrue;
  Parameter* param = nullptr;  // not owned; kinds 2 to 7 need one
  double compareValue = 0.0;   // truncated toward zero against integer and bool values
  // NaN: derived from the kind and the parameter's range.
  double forcedValue = std::numeric_limits<double>::quiet_NaN();

  // A kind above 7, or a parameter of no known kind, is a fatal trap.
  bool holds() const;
  // Whether the rule holds or was made to hold; writes through an edit gesture.
  bool force() const;
};

class CondLogic final : public vexel::client::IParameterListener {
 public:
  static constexpr int32_t kMaxRules = 12;

  // A control owns one; it starts enabled, before any rule exists.
  explicit CondLogic(vexel::gui::UIElement* owner);
  ~CondLogic();
  CondLogic(const CondLogic&) = delete;
  CondLogic& operator=(const CondLogic&) = delete;

  // Listens to the rule's parameter and evaluates. A rule beyond the twelfth is refused
  // (false) and changes nothing.
  bool addCondition(const CondRule& rule);
  // The rule "parameter equals value", the form the editor's controls use.
  bool addEqualsCondition(Parameter* p, int32_t value);
  void setMode(int32_t mode);
  int32_t mode() const { return mode_.load(std::memory_order_relaxed); }
  bool isTrue() const { return result_.load(std::memory_order_acquire) == 1; }
  bool isFalse() const { return !isTrue(); }
  void applyForcedValues();
  int32_t ruleCount() const { return ruleCount_.load(std::memory_order_acquire); }

  void onParameterChanged(Parameter* p) override;

 private:
  void evaluate();

  vexel::gui::UIElement* owner_;
  CondRule rules_[kMaxRules];
  // Published after the slot is filled: host threads evaluate while the editor adds rules.
  std::atomic<int32_t> ruleCount_{0};
  std::atomic<int32_t> mode_{CondMode::allOf};
  std::atomic<int32_t> result_{-1};
};

}  // namespace tolvar::gui
