// Conditional logic: rule kinds, forcing, modes, capacity, and evaluation from host threads.
#include "tolvar/gui/condlogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "vexel/pbrwidgets/widget_testkit.h"

namespace tolvar::gui {
namespace {

using vexel::createObject;
using vexel::client::BoolParameter;
using vexel::client::IntegerParameter;
using vexel::gui::MouseState;

using vexel::pbrwidgets::testkit::ParamHost;
using vexel::pbrwidgets::testkit::WidgetGUI;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks conditional rules in two layers. Single rules are asked whether they hold and are forced
// to hold, with the parameter's value and the host's log as evidence. Then CondLogic combines
// several rules for an owner element: it re-evaluates when a rule's parameter, the rules or the
// mode change, and marks the owner for redrawing only when the combined result flips. The last
// test covers a rule of unknown kind.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A forced value of NaN means none was given, so force() derives one from the kind and the compare
// value. A number is written in place of the derived value, after clamping to the parameter's
// range.
CondRule rule(int32_t kind, Parameter* p, double compare, double forced = kNaN) {
  CondRule r;
  r.kind = kind;
  r.param = p;
  r.compareValue = compare;
  r.forcedValue = forced;
  return r;
}

// The compare value is first brought to the parameter's kind. The integer at 2 equals 2.7 because
// 2.7 is cut to 2, and it is greater than 1.9 because that becomes 1. A bool compares as 0 or 1.
TEST(CondRuleTest, KindsCompareByTheParametersOwnKind) {
  ParamHost params;
  auto* f = params.addFloat(0.0, 10.0, 3.0);
  auto* i = params.addInteger(0, 4, 2);
  auto* b = params.addBool(true);
  struct Case {
    int32_t kind;
    Parameter* p;
    double compare;
    bool holds;
  };
  // The two constant kinds answer without a parameter, so a null one is allowed for them.
  const Case cases[] = {
      {CondKind::alwaysTrue, nullptr, 0, true},   {CondKind::alwaysFalse, nullptr, 0, false},
      {CondKind::equal, f, 3.0, true},            {CondKind::equal, f, 3.5, false},
      {CondKind::notEqual, f, 3.5, true},         {CondKind::lessThan, f, 3.0, false},
      {CondKind::greaterThan, f, 2.9, true},      {CondKind::notGreaterThan, f, 3.0, true},
      {CondKind::notLessThan, f, 3.1, false},     {CondKind::equal, i, 2.7, true},  // truncated to 2
      {CondKind::lessThan, i, -0.5, false},       // -0.5 compares as 0
      {CondKind::greaterThan, i, 1.9, true},      {CondKind::equal, b, 1.0, true},
      {CondKind::notEqual, b, 1.0, false},        {CondKind::lessThan, b, 1.0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(rule(c.kind, c.p, c.compare).holds(), c.holds) << c.kind << " " << c.compare;

}

// The result is true when the rule already held or a value was written. It does not promise that
// the rule holds now: equal to 3 with a forced 9.6 stores 4, the clamped value, and still returns
// true.
TEST(CondRuleTest, ForceWritesTheDerivedOrForcedValueThroughAGesture) {
  struct Case {
    const char* what;
    int32_t kind;
    char paramKind;  // 'f' 0..10 at 5, 'i' 0..4 at 2, 'b' at false
    double compare, forced;
    bool returns;
    double valueAfter;
    bool written;
  };
  // Derived values go to an end of the range: the less and not-greater kinds take the minimum, the
  // greater, not-less and not-equal kinds the maximum. When even that end cannot satisfy the rule,
  // as with less than 0 on a range from 0, force() returns false and opens no gesture.
  const Case cases[] = {
      {"float equal", CondKind::equal, 'f', 7.5, kNaN, true, 7.5, true},
      {"float notEqual to max", CondKind::notEqual, 'f', 5.0, kNaN, true, 10.0, true},
      {"float lessThan at min", CondKind::lessThan, 'f', 0.0, kNaN, false, 5.0, false},
      {"float lessThan", CondKind::lessThan, 'f', 2.0, kNaN, true, 0.0, true},
      {"float greaterThan at max", CondKind::greaterThan, 'f', 10.0, kNaN, false, 5.0, false},
      {"float notGreaterThan", CondKind::notGreaterThan, 'f', 1.0, kNaN, true, 0.0, true},
      {"float notLessThan", CondKind::notLessThan, 'f', 6.0, kNaN, true, 10.0, true},
      {"float forced beyond the range", CondKind::equal, 'f', 7.0, 99.0, true, 10.0, true},
      {"integer forced 9.6 clamps to 4", CondKind::equal, 'i', 3.0, 9.6, true, 4.0, true},
      {"integer notEqual to max", CondKind::notEqual, 'i', 2.0, kNaN, true, 4.0, true},
      {"integer equal 3.7", CondKind::equal, 'i', 3.7, kNaN, true, 3.0, true},
      {"bool equal", CondKind::equal, 'b', 1.0, kNaN, true, 1.0, true},
      {"bool notEqual 0", CondKind::notEqual, 'b', 0.0, kNaN, true, 1.0, true},
      {"bool lessThan 0", CondKind::lessThan, 'b', 0.0, kNaN, false, 0.0, false},
      {"bool greaterThan", CondKind::greaterThan, 'b', 0.0, kNaN, true, 1.0, true},
      {"already holds", CondKind::notEqual, 'i', 3.0, kNaN, true, 2.0, false},
      {"always false", CondKind::alwaysFalse, 'i', 0.0, kNaN, false, 2.0, false},
  };
  for (const Case& c : cases) {
    // A fresh host for each case keeps the parameter's index at 0 and the log empty before the
    // call.
    ParamHost params;
    Parameter* p = c.paramKind == 'f'   ? static_cast<Parameter*>(params.addFloat(0.0, 10.0, 5.0))
                   : c.paramKind == 'i' ? static_cast<Parameter*>(params.addInteger(0, 4, 2))
                                        : params.addBool(false);
    EXPECT_EQ(rule(c.kind, p, c.compare, c.forced).force(), c.returns) << c.what;
    // The kind accessors return null for a parameter of another kind, so the first that answers
    // gives the value.
    const double value = p->asFloat()     ? p->asFloat()->value()
                         : p->asInteger() ? double(p->asInteger()->value())
                                          : double(p->asBool()->value());
    EXPECT_EQ(value, c.valueAfter) << c.what;
    const auto log = params.take();
    if (c.written) {
      // This must stop the test on failure, since the next checks index into the log.
      ASSERT_EQ(log.size(), 3u) << c.what;
      EXPECT_EQ(log[0], "host begin 0");
      EXPECT_EQ(log[2], "host end 0");
    } else {
      EXPECT_THAT(log, IsEmpty()) << c.what;
    }
  }
}

struct CondLogicRig : ::testing::Test {
  ParamHost params;
  WidgetGUI gui;
  vexel::gui::UIElement* owner = gui.place(createObject<vexel::gui::UIElement>(&gui.uiContext(), 2u), {10, 10, 30, 30});
  // Declared after owner because it takes it on construction, and after params and gui so that it
  // is destroyed before the parameters it listens to.
  CondLogic logic{owner};
  // Taking the rectangles also empties the list, so each call counts the marks since the previous
  // one.
  size_t marks() { return gui.takePBRDirty().size(); }
};

TEST_F(CondLogicRig, StartsEnabledAndCombinesAllOfOrAnyOf) {
  EXPECT_TRUE(logic.isTrue());
  logic.setMode(CondMode::anyOf);  // no rules: any-of is false
  EXPECT_TRUE(logic.isFalse());
  logic.setMode(CondMode::allOf);
  EXPECT_TRUE(logic.isTrue());
  marks();

  BoolParameter* a = params.addBool(false);
  BoolParameter* b = params.addBool(true);
  // This rule alone turns the result from true to false. The next one holds but cannot change an
  // all-of that has already failed, hence one mark for the two additions.
  logic.addCondition(rule(CondKind::equal, a, 1.0));
  logic.addCondition(rule(CondKind::equal, b, 1.0));
  EXPECT_TRUE(logic.isFalse());
  EXPECT_EQ(marks(), 1u);
  logic.setMode(CondMode::anyOf);  // [false, true]: 0 -> 1, the owner marked once
  EXPECT_TRUE(logic.isTrue());
  EXPECT_EQ(marks(), 1u);
  // Setting the mode it already has leaves the result as it was, so nothing is marked.
  logic.setMode(CondMode::anyOf);
  EXPECT_EQ(marks(), 0u);
  b->setFromHost(0.0);  // host automation re-evaluates
  EXPECT_TRUE(logic.isFalse());
  a->setFromGUI(true);
  EXPECT_TRUE(logic.isTrue());
  params.addFloat()->setFromGUI(0.2);  // a parameter of no rule changes nothing
  EXPECT_TRUE(logic.isTrue());
}

TEST_F(CondLogicRig, ShortCircuitsAndRefusesAThirteenthRule) {
  // All-of stops at a false first rule: the later rule's parameter of no known kind is never read.
  logic.addCondition(rule(CondKind::alwaysFalse, nullptr, 0));
  EXPECT_TRUE(logic.addCondition(rule(CondKind::equal, nullptr, 1)));
  EXPECT_TRUE(logic.isFalse());
  // Two rules are already in, so counting from 2 fills the list exactly to its limit.
  for (int32_t k = 2; k < CondLogic::kMaxRules; ++k) EXPECT_TRUE(logic.addCondition(rule(CondKind::alwaysTrue, nullptr, 0)));
  EXPECT_FALSE(logic.addCondition(rule(CondKind::alwaysTrue, nullptr, 0)));
  // The refused rule left no trace in the count.
  EXPECT_EQ(logic.ruleCount(), CondLogic::kMaxRules);
}

TEST_F(CondLogicRig, ApplyForcedValuesMakesEveryRuleHold) {
  BoolParameter* enable = params.addBool(false);
  IntegerParameter* mode = params.addInteger(0, 4, 0);
  logic.addCondition(rule(CondKind::equal, enable, 1.0));
  logic.addCondition(rule(CondKind::equal, mode, 3.0));
  EXPECT_TRUE(logic.isFalse());
  params.take();
  logic.applyForcedValues();
  EXPECT_TRUE(enable->value());
  EXPECT_EQ(mode->value(), 3);
  EXPECT_TRUE(logic.isTrue());
  // Rules are forced in the order they were added, each with a complete gesture of its own. The
  // host gets normalised values: 3 on the range 0 to 4 is 0.75.
  EXPECT_THAT(params.take(), ElementsAre("host begin 0", "host automate 0 1", "host end 0", "host begin 1",
                                         "host automate 1 0.75", "host end 1"));
}

TEST(CondLogicDeath, AnUnknownKindTraps) {
  ParamHost params;
  // A kind outside the known ones ends the process; it does not count as false. The empty pattern
  // accepts whatever the dying process prints.
  EXPECT_DEATH(rule(8, params.addBool(), 0).holds(), "");
}

}  // namespace
}  // namespace tolvar::gui
