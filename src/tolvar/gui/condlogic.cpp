/*
 * Evaluates rules on parameters into one stored result that controls read when they draw. Adding a
 * rule, changing the mode or a change in a listened parameter leads to evaluate, which marks the
 * owner dirty only if the result flips. Forcing goes the other way, writing to the parameters of
 * failing rules. The rule count and the result are atomics because evaluation can run on several
 * threads.
 */
#include "tolvar/gui/condlogic.h"

#include <algorithm>
#include <cmath>

#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"
#include "vexel/pbrwidgets/widgetbehaviour.h"

namespace tolvar::gui {
namespace {

using vexel::client::BoolParameter;
using vexel::client::FloatParameter;
using vexel::client::IntegerParameter;

// The negated kinds are exact complements: a NaN value satisfies notGreaterThan and notLessThan,
// which <= and >= would not.
template <typename T>
bool compare(int32_t kind, T value, T other) {
  switch (kind) {
    case CondKind::equal:
      return value == other;
    case CondKind::notEqual:
      return !(value == other);
    case CondKind::lessThan:
      return value < other;
    case CondKind::greaterThan:
      return value > other;
    case CondKind::notGreaterThan:
      return !(value > other);
    case CondKind::notLessThan:
      return !(value < other);
    default:
      vexel::fatalTrap("invalid condition kind");
  }
}

// The range of the rule's parameter as doubles; bool is 0 .. 1.
struct Range {
  double min, max;
};

}  // namespace

bool CondRule::holds() const {
  if (kind == CondKind::alwaysTrue) return true;
  if (kind == CondKind::alwaysFalse) return false;
  // The unsigned comparison also catches negative kinds, as -1 becomes 4294967295.
  if (uint32_t(kind) > uint32_t(CondKind::notLessThan) || !param) vexel::fatalTrap("invalid condition");
  if (FloatParameter* f = param->asFloat()) return compare(kind, f->value(), compareValue);
  const int32_t other = vexel::saturateCast<int32_t>(compareValue);
  if (IntegerParameter* i = param->asInteger()) return compare(kind, i->value(), other);
  if (BoolParameter* b = param->asBool()) return compare(kind, int32_t(b->value()), other);
  vexel::fatalTrap("condition on a parameter of unknown kind");
}

bool CondRule::force() const {
  // A rule that already holds is left alone, so no gesture is opened for it.
  if (holds()) return true;
  if (kind == CondKind::alwaysFalse) return false;
  FloatParameter* f = param->asFloat();
  IntegerParameter* i = param->asInteger();
  BoolParameter* b = param->asBool();
  const Range r = f ? Range{f->minimum(), f->maximum()} : i ? Range{double(i->minimum()), double(i->maximum())}
                                                            : Range{0.0, 1.0};
  double target = forcedValue;
  // An explicit forcedValue skips this derivation and is only limited to the range below.
  if (std::isnan(target)) {
    switch (kind) {
      case CondKind::equal:
        target = compareValue;
        break;
      case CondKind::notEqual:
        // For a bool this flips the compared value: 1 gives 0, and 0 gives 1.
        target = b ? 1.0 - compareValue : r.max;
        break;
      case CondKind::lessThan:
        // Nothing in the range lies below its minimum, so the rule cannot be met.
        if (compareValue == r.min) return false;
        target = r.min;
        break;
      case CondKind::greaterThan:
        if (compareValue == r.max) return false;
        target = r.max;
        break;
      case CondKind::notGreaterThan:
        target = r.min;
        break;
      default:  // notLessThan
        target = r.max;
        break;
    }
  }
  vexel::pbrwidgets::EditGesture gesture(*param);
  if (f) {
    f->setFromGUI(std::min(r.max, std::max(r.min, target)));
  } else if (i) {
    i->setFromGUI(std::clamp(vexel::saturateCast<int32_t>(target), i->minimum(), i->maximum()));
  } else {
    b->setFromGUI(target > 0.0);
  }
  return true;
}

CondLogic::CondLogic(vexel::gui::UIElement* owner) : owner_(owner) {
  // Stored directly rather than through evaluate, so the owner is not called while it is still
  // being constructed.
  result_.store(1, std::memory_order_release);
}

CondLogic::~CondLogic() {
  // Runs while the owner's UIElement base still exists, provided this object is the owner's
  // member.
  for (int32_t k = 0; k < ruleCount(); ++k)
    if (rules_[k].param) owner_->stopListening(*rules_[k].param, this);
}

bool CondLogic::addCondition(const CondRule& rule) {
  // Only one thread may add rules, since the count is read and rewritten without a lock.
  const int32_t n = ruleCount_.load(std::memory_order_relaxed);
  if (n >= kMaxRules) return false;
  rules_[n] = rule;
  ruleCount_.store(n + 1, std::memory_order_release);
  // Listening starts after the count is published, so a notification arriving at once already
  // finds the rule.
  if (rule.param) owner_->listenTo(*rule.param, this);
  evaluate();
  return true;
}

bool CondLogic::addEqualsCondition(Parameter* p, int32_t value) {
  CondRule rule;
  rule.kind = CondKind::equal;
  rule.param = p;
  rule.compareValue = double(value);
  return addCondition(rule);
}

void CondLogic::setMode(int32_t mode) {
  if (mode == mode_.load(std::memory_order_relaxed)) return;
  mode_.store(mode, std::memory_order_relaxed);
  evaluate();
}

void CondLogic::applyForcedValues() {
  const int32_t n = ruleCount();
  // Rules are forced in order in either mode, so with two rules on one parameter the later has the
  // last word.
  for (int32_t k = 0; k < n; ++k) rules_[k].force();
}

void CondLogic::onParameterChanged(Parameter* p) {
  const int32_t n = ruleCount();
  for (int32_t k = 0; k < n; ++k) {
    if (rules_[k].param == p) {
      // One evaluation covers every rule, so the search ends at the first match.
      evaluate();
      return;
    }
  }
}

void CondLogic::evaluate() {
  // The neutral value is the result without rules: true for all-of, false for any-of. The loop
  // stops at the first rule that differs from it, so any-of over false, true, false ends at the
  // second.
  const bool neutral = mode() != CondMode::anyOf;
  bool r = neutral;
  const int32_t n = ruleCount();
  for (int32_t k = 0; k < n; ++k) {
    r = rules_[k].holds();
    if (r != neutral) break;
  }
  const int32_t value = r ? 1 : 0;
  if (result_.load(std::memory_order_acquire) == value) return;
  // If two threads find the same change, the exchange lets only one of them mark the owner dirty.
  if (result_.exchange(value, std::memory_order_acq_rel) != value && owner_) {
    owner_->setDirtyWhole(vexel::gui::UpdateKind::byFlags);
  }
}

}  // namespace tolvar::gui
