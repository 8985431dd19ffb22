/*
 * Checks how parameters turn a normalized value from 0 to 1 into a plain value and a text and
 * back, and who hears of a change. The mapping tests run tables of cases against the parameters of
 * a fresh ClientHolder and read the results through plainValue, textOf and textForNormalized. The
 * gesture tests let a host recorder and the listeners write to one EventLog, so a single
 * comparison covers both the events and their order across receivers. They empty that log between
 * steps, because leftovers would appear in the next comparison. The listener tests build a
 * parameter without a client and look at its list directly.
 */
#include "vexel/client/params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "vexel/client/test_client.h"

namespace vexel::client::testing {
namespace {

// Relies on toStringN ending the text with a NUL inside the buffer, since the string is built from
// the bare pointer.
std::string textOf(const Parameter& p) {
  char buffer[256];
  p.toStringN(buffer, sizeof buffer);
  return buffer;
}

// The parameter is const here: the text for n is asked for without setting anything, so it can be
// compared with what textOf gives after setFromHost(n).
std::string textForNormalized(const Parameter& p, double n) {
  char buffer[256];
  p.stringFromNormalizedValue(n, buffer, sizeof buffer);
  return buffer;
}

// The plain value of any kind as a double, read under the lock.
double plainValue(Parameter& p) {
  // A bool becomes 1 or 0 and an integer widens to double without loss, so one table column can
  // hold the expected value of any kind. The last line uses asFloat() without a null check, so a
  // further kind of parameter would need its own branch before it.
  if (BoolParameter* b = p.asBool()) return b->value() ? 1 : 0;
  if (IntegerParameter* i = p.asInteger()) return i->value();
  return p.asFloat()->value();
}

// References written out from the mappings' definitions, not taken from the code.
const double kFreqLo = double(0.05f), kFreqHi = 10.0;
// At n = 0 the exponential is 1 and 30 - 10 gives the 20 Hz minimum; at n = 1 it is 20010 / 30,
// which gives 20000. The shape 2 is the n * n, so n = 0.5 uses a quarter of the exponent: 667 to
// the power 0.25 is about 5.08, and 30 times that less 10 is 142.46.
double logExValue(double n) {  // 20..20000 Hz, shape 2, offset 10
  return std::exp(std::log(20010.0 / 30.0) * n * n) * 30.0 - 10.0;
}

struct MappingCase {
  TestParam param;
  double normalized;     // given to setFromHost
  double value;          // plain value then stored
  const char* text;      // toStringN of it
  double normalizedOut;  // getNormalized afterwards
};

TEST(ParameterKinds, NormalizedMapsToValueTextAndBack) {
  // The input at which the squared curve of kPow reaches half its range: 100 * n * n is 25 for 0.5
  // and 50 for this one.
  const double sqrtHalf = std::sqrt(0.5);
  // Discrete rows sit on both sides of a rounding boundary: 0.625 * 4 = 2.5 rounds to 3, 0.6249 *
  // 4 = 2.4996 to 2. Float rows follow their curve: kFar is -24 + 30 * n, so 0.5 gives -9, and
  // kLevel is 18 + 40 * log10(n), which is minus infinity at 0.
  const MappingCase cases[] = {
      {kSwitch, 0.5, 1, "yes", 1.0},
      {kSwitch, 0.4999, 0, "no", 0.0},
      {kSteps, 0.625, 3, "3", 0.75},  // 2.5 goes away from zero
      {kSteps, 0.6249, 2, "2", 0.5},
      {kSteps, -1.0, 0, "0", 0.0},
      {kSteps, 1.0, 4, "4", 1.0},
      {kMode, 0.625, 3, "Heaven", 0.75},
      {kMode, 0.0, 0, "Dark", 0.0},
      {kMode, 1.0, 4, "Cave", 1.0},
      {kFar, 0.8, 0.0, "0.00", 0.8},
      {kFar, 0.0, -24.0, "-24.00", 0.0},
      {kFar, 0.5, -9.0, "-9.00", 0.5},
      {kFar, 1.0, 6.0, "6.00", 1.0},
      {kFreq, 0.5, std::sqrt(kFreqLo * kFreqHi), "0.71", 0.5},
      {kFreq, 0.0, kFreqLo, "0.05", 0.0},
      {kFreq, 1.0, kFreqHi, "10.00", 1.0},
      {kLogEx, 0.5, logExValue(0.5), "142.46", 0.5},
      {kLogEx, 0.0, 20.0, "20.00", 0.0},
      {kLevel, 1.0, 18.0, "18.0", 1.0},
      {kLevel, 0.5, 18.0 + 40.0 * std::log10(0.5), "6.0", 0.5},
      {kLevel, 0.25, 18.0 + 40.0 * std::log10(0.25), "-6.1", 0.25},
      {kLevel, 0.0, -INFINITY, "-inf", 0.0},
      {kPow, 0.5, 25.0, "25.00", 0.5},
      {kPow, sqrtHalf, 50.0, "50.00", sqrtHalf},
  };
  ClientHolder client;
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(std::string(client->parameter(c.param)->name().chars) + " n=" + std::to_string(c.normalized));
    Parameter& p = *client->parameter(c.param);
    p.setFromHost(c.normalized);
    // Minus infinity less itself is NaN and the tolerance below would be infinite, so a difference
    // says nothing about the minimum of kLevel. It has to be compared directly.
    if (std::isinf(c.value)) {
      EXPECT_EQ(plainValue(p), c.value);
    } else {
      // The tolerance grows with the value: 1e-9 around 0, about 2.5e-8 at -24.
      EXPECT_NEAR(plainValue(p), c.value, 1e-9 * (1 + std::fabs(c.value)));
    }
    EXPECT_EQ(textOf(p), c.text);
    // The second route to the text starts from the input, not from the stored value, so both must
    // snap alike: 0.625 on kSteps has to read "3" either way.
    EXPECT_EQ(textForNormalized(p, c.normalized), c.text);
    EXPECT_NEAR(p.getNormalized(), c.normalizedOut, 1e-12);
    EXPECT_EQ(p.getForHost(), p.getNormalized());
    char display[256];
    p.toDisplay(display, sizeof display);
    EXPECT_EQ(textOf(p), display);
  }
}

// Nothing is set before the checks, so the current value and the default must agree. The expected
// numbers invert the curves: kFar gives (0 + 24) / 30 = 0.8, and kLevel solves 18 + 40 * log10(n)
// = 0.
TEST(ParameterKinds, DefaultsAndTheirNormalizedViews) {
  ClientHolder client;
  struct Case {
    TestParam param;
    double normalizedDefault;
    const char* text;
  } cases[] = {
      {kSwitch, 1.0, "yes"},
      {kSteps, 0.5, "2"},
      {kMode, 0.75, "Heaven"},
      {kFar, 0.8, "0.00"},
      {kFreq, std::log(1.0 / kFreqLo) / std::log(kFreqHi / kFreqLo), "1.00"},  // about 0.565412
      {kLevel, std::pow(10.0, -18.0 / 40.0), "0.0"},                         // about 0.3548
      {kPow, 0.5, "25.00"},
  };
  for (const Case& c : cases) {
    Parameter& p = *client->parameter(c.param);
    SCOPED_TRACE(p.name().chars);
    EXPECT_NEAR(p.getNormalizedDefault(), c.normalizedDefault, 1e-12);
    EXPECT_NEAR(p.getNormalized(), c.normalizedDefault, 1e-12);
    EXPECT_EQ(textOf(p), c.text);
  }
  // The same two defaults as plain decimals, so that a slip in the formulas of the table cannot go
  // unnoticed. The looser tolerance fits the six digits written.
  EXPECT_NEAR(client->parameter(kFreq)->getNormalizedDefault(), 0.565412, 1e-6);
  EXPECT_NEAR(client->parameter(kLevel)->getNormalizedDefault(), 0.354813, 1e-6);
}

TEST(ParameterKinds, IdentityAndDiscreteness) {
  ClientHolder client;
  Parameter& level = *client->parameter(kLevel);
  // Building the string from chars and length also proves the length: one that counted the closing
  // NUL would make the strings differ.
  EXPECT_EQ(std::string(level.name().chars, level.name().length), "Output Level");
  EXPECT_EQ(std::string(level.label().chars, level.label().length), "dB");
  EXPECT_EQ(client->parameter(kMode)->label().length, 0u);
  EXPECT_EQ(client->parameter(kSwitch)->label().length, 0u);
  EXPECT_EQ(level.index(), kLevel);
  EXPECT_EQ(client->floatParam(kLevel).minimum(), -INFINITY);
  for (TestParam i : {kSwitch, kSteps, kMode}) EXPECT_TRUE(client->parameter(i)->isDiscrete());
  for (TestParam i : {kFar, kFreq, kLogEx, kLevel, kPow}) EXPECT_FALSE(client->parameter(i)->isDiscrete());
  EXPECT_TRUE(level.isAutomatable());
  // The call returns the parameter itself, so it can be chained onto the expression that creates
  // one.
  EXPECT_EQ(level.setNonAutomatable(), &level);
  EXPECT_FALSE(level.isAutomatable());
}

// For accepted text, normalized is the result after clamping. The NAN in the other rows marks a
// refusal.
struct TextCase {
  TestParam param;
  std::string text;
  bool ok;
  double normalized;
};

TEST(ParameterKinds, TextToNormalized) {
  // One length on each side of the limit: 127 characters are read and 128 refused, although only
  // the leading 2 counts. That 2 is 2 / 4 = 0.5 on kSteps and (2 + 24) / 30 on kFar.
  const std::string digits127 = "2" + std::string(126, 'x');
  const std::string digits128 = "2" + std::string(127, 'x');
  // Numbers are read from the front, the rest is ignored and the result is clamped: "3.7" is step
  // 3, "-2" ends at 0, and "100" on kFar ends at 6. The words of kSwitch and kMode must match in
  // full and in case, so a shorter or a longer word is refused.
  const TextCase cases[] = {
      {kSwitch, "yes", true, 1.0},
      {kSwitch, "no", true, 0.0},
      {kSwitch, "Yes", false, NAN},
      {kSwitch, "", false, NAN},
      {kSteps, "3", true, 0.75},
      {kSteps, "  -2", true, 0.0},
      {kSteps, "0x2", true, 0.5},
      {kSteps, "3.7", true, 0.75},
      {kSteps, "abc", true, 0.0},
      {kSteps, digits127, true, 0.5},
      {kSteps, digits128, false, NAN},
      {kMode, "Heaven", true, 0.75},
      {kMode, "Dark", true, 0.0},
      {kMode, "heaven", false, NAN},
      {kMode, "Heave", false, NAN},
      {kMode, "Heavens", false, NAN},
      {kFar, "2.5xyz", true, 26.5 / 30.0},
      {kFar, "abc", true, 0.8},  // no number reads as 0
      {kFar, "100", true, 1.0},
      {kFar, digits127, true, 26.0 / 30.0},
      {kFar, digits128, false, NAN},
      {kFreq, "1", true, std::log(1.0 / kFreqLo) / std::log(kFreqHi / kFreqLo)},
      {kLevel, "-inf", true, 0.0},
      {kLevel, "18", true, 1.0},
      {kLevel, "0", true, std::pow(10.0, -18.0 / 40.0)},
      {kPow, "50", true, std::sqrt(0.5)},
  };
  ClientHolder client;
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.param) + " '" + c.text.substr(0, 20) + "'");
    double n = -1;
    // Not NUL-terminated: the parameter must stop at the given length.
    std::string padded = c.text + "9";
    // Reading one character too far would turn the "3" of kSteps into 39, which clamps to 4 and
    // gives 1.0 where 0.75 is expected.
    EXPECT_EQ(client->parameter(c.param)->normalizedValueFromString(padded.data(), c.text.size(), n), c.ok);
    if (c.ok) {
      EXPECT_NEAR(n, c.normalized, 1e-12);
    } else {
      // A refusal has to write NaN into n; the -1 set above would show that it was left untouched.
      EXPECT_TRUE(std::isnan(n));
    }
  }
}

TEST(ParameterKinds, TextIsTruncatedToTheBuffer) {
  ClientHolder client;
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  client->mode().setFromHost(0.25);  // "Concrete"
  // The size includes the closing NUL, so 4 leaves room for three letters.
  client->mode().toStringN(buffer, 4);
  EXPECT_STREQ(buffer, "Con");
  client->mode().stringFromNormalizedValue(0.25, buffer, 4);
  EXPECT_STREQ(buffer, "Con");
  buffer[0] = 'x';
  // With size 0 there is no room even for the NUL, so the marker put back just above must survive.
  client->mode().toStringN(buffer, 0);
  EXPECT_EQ(buffer[0], 'x');
  client->floatParam(kFar).setFromHost(0.0);  // -24.00
  client->floatParam(kFar).toStringN(buffer, 3);
  EXPECT_STREQ(buffer, "-2");
  client->floatParam(kLevel).setFromHost(0.0);
  client->floatParam(kLevel).toStringN(buffer, 3);
  EXPECT_STREQ(buffer, "-i");
}

// Whatever a host or a chunk sends, the stored value stays a number within range.
TEST(ParameterKinds, OutOfRangeAndNonFiniteInputKeepValuesInRange) {
  // The huge inputs matter beyond the plain overshoots: 1e308 times a range of 30 overflows to
  // infinity unless it is clamped first.
  const double inputs[] = {NAN, INFINITY, -INFINITY, -1.0, 2.0, 1e308, -1e308};
  ClientHolder client;
  for (size_t i = 0; i < client->parameterCount(); ++i) {
    Parameter& p = *client->parameter(i);
    for (double n : inputs) {
      SCOPED_TRACE(std::string(p.name().chars) + " n=" + std::to_string(n));
      // Starts each input from the same known state, so that the NaN check does not compare with
      // what the previous input left behind.
      p.setFromHost(0.3);
      const double before = plainValue(p);
      p.setFromHost(n);
      const double v = plainValue(p);
      const double normalized = p.getNormalized();
      EXPECT_FALSE(std::isnan(v));
      EXPECT_GE(normalized, 0.0);
      EXPECT_LE(normalized, 1.0);
      if (FloatParameter* f = p.asFloat()) {
        EXPECT_GE(v, f->minimum());
        EXPECT_LE(v, f->maximum());
      }
      if (IntegerParameter* ip = p.asInteger()) {
        EXPECT_GE(v, ip->minimum());
        EXPECT_LE(v, ip->maximum());
      }
      // NaN leaves the old value in place. It is neither above 1 nor below 0, so the two checks
      // that follow skip it.
      if (std::isnan(n)) {
        EXPECT_EQ(v, before);
      }
      if (n > 1) {
        EXPECT_EQ(normalized, 1.0);
      }
      if (n < 0) {
        EXPECT_EQ(normalized, 0.0);
      }
    }
  }
}

TEST(ParameterKinds, SingleValueIntegerRangeHasNormalizedZero) {
  // With equal ends the usual (value - minimum) / (maximum - minimum) is 0 / 0, so the parameter
  // must answer 0 itself. The default of 7 is clamped to 5, as is the "9" read below.
  IntegerParameter p(0, "Only", "", 5, 5, 7);
  EXPECT_EQ(p.value(), 5);
  EXPECT_EQ(p.getNormalized(), 0.0);
  EXPECT_EQ(p.getNormalizedDefault(), 0.0);
  p.setNormalized(0.7);
  EXPECT_EQ(p.value(), 5);
  double n = -1;
  EXPECT_TRUE(p.normalizedValueFromString("9", 1, n));
  EXPECT_EQ(n, 0.0);

  const char* one[] = {"Solo"};
  EnumParameter single(1, "Single", one, 1, 0);
  EXPECT_EQ(single.getNormalized(), 0.0);
  EXPECT_TRUE(single.normalizedValueFromString("Solo", 4, n));
  EXPECT_EQ(n, 0.0);
}

TEST(ParameterKinds, EnumClampsItsDefaultAndOwnsItsLabels) {
  char label[] = "Sine";
  const char* labels[] = {label, "Saw", "Square", "Noise", "Ramp"};
  // Five labels make the range 0 to 4, so the default 9 becomes 4 and -3 becomes 0.
  EnumParameter high(0, "Wave", labels, 5, 9);
  EnumParameter low(1, "Wave", labels, 5, -3);
  EXPECT_EQ(high.value(), 4);
  EXPECT_EQ(low.value(), 0);
  EXPECT_EQ(high.minimum(), 0);
  EXPECT_EQ(high.maximum(), 4);
  // Changing the caller's array must not reach the parameters, so they need a copy of the
  // characters and not just of the pointers. The check uses low because its value 0 selects the
  // changed label.
  label[0] = 'X';
  EXPECT_EQ(textOf(low), "Sine");
  EXPECT_EQ(high.labelCount(), 5u);
  EXPECT_EQ(high.labelText(7).length, 0u);

  // The array still holds "Sine", but the count is 0, so the parameter must go by the count and
  // match nothing.
  EnumParameter none(2, "Empty", labels, 0, 0);
  double n = 0;
  EXPECT_FALSE(none.normalizedValueFromString("Sine", 4, n));
  EXPECT_EQ(textOf(none), "");
}

TEST(ParameterKinds, IntegerClampsItsDefault) {
  EXPECT_EQ(IntegerParameter(0, "a", "", 0, 4, 9).value(), 4);
  EXPECT_EQ(IntegerParameter(0, "a", "", 0, 4, -9).value(), 0);
}

// ---------------------------------------------------------------- gestures

class ParameterGestures : public ::testing::Test {
 protected:
  // The order of the two addListener calls is the order in which the tests expect A and B to be
  // notified.
  void SetUp() override {
    client->setHostCommand(&host);
    p().addListener(&a);
    p().addListener(&b);
  }
  void TearDown() override { client->setHostCommand(nullptr); }
  FloatParameter& p() { return client->floatParam(kFar); }
  EventLog takeLog() {
    EventLog out;
    out.swap(log);
    return out;
  }

  // Members are destroyed in reverse order: the client, whose parameter still lists a and b, goes
  // before them, and the log they write to goes last.
  EventLog log;
  RecordingHostCommand host{log};
  RecordingListener a{"A", log};
  RecordingListener b{"B", log};
  ClientHolder client;
};

// The 1.7 is clamped before anyone is told, so the host hears 1 and the stored value is 6. At each
// stage the host comes first, then the listeners.
TEST_F(ParameterGestures, GUIEditIsBracketedAndReportedInOrder) {
  p().beginParamEdit();
  p().setFromGUINormalized(1.7);
  p().endParamEdit();
  EXPECT_EQ(takeLog(), (EventLog{"host begin 3", "A begin 3", "B begin 3", "host automate 3 1", "A changed 3",
                                 "B changed 3", "host end 3", "A end 3", "B end 3"}));
  EXPECT_EQ(p().value(), 6.0);
}

TEST_F(ParameterGestures, HostChangesAreIgnoredDuringAGesture) {
  p().beginParamEdit();
  p().beginParamEdit();  // nested
  takeLog();
  p().setFromHost(0.0);
  // The two zeros differ: a normalized 0.0 would store -24 here, while the value 0.0 is the
  // default that must survive.
  EXPECT_EQ(p().value(), 0.0);
  EXPECT_TRUE(takeLog().empty());
  p().endParamEdit();
  p().setFromHost(0.0);
  EXPECT_EQ(p().value(), 0.0);  // still one gesture open
  p().endParamEdit();
  takeLog();
  p().setFromHost(0.0);
  EXPECT_EQ(p().value(), -24.0);
  // The host is never told of its own change.
  EXPECT_EQ(takeLog(), (EventLog{"A changed 3", "B changed 3"}));
}

// Surplus ends must not push the count of open gestures below zero. At -2 the next begin would
// only reach -1 and that gesture would not count as open.
TEST_F(ParameterGestures, UnmatchedEndDoesNotOpenTheNextGesture) {
  p().endParamEdit();
  p().endParamEdit();
  EXPECT_FALSE(p().isBeingEdited());
  p().beginParamEdit();
  EXPECT_TRUE(p().isBeingEdited());
  p().setFromHost(0.0);
  EXPECT_EQ(p().value(), 0.0);
  p().endParamEdit();
  EXPECT_FALSE(p().isBeingEdited());
}

// The host recorder writes to the same log, so its absence from the expected events proves that it
// was not called.
TEST_F(ParameterGestures, HoverGoesToListenersOnly) {
  p().beginParamHover();
  p().endParamHover();
  EXPECT_EQ(takeLog(), (EventLog{"A hover 3", "B hover 3", "A unhover 3", "B unhover 3"}));
}

TEST_F(ParameterGestures, EverySetFromGUIClampsStoresAndReports) {
  // The reported number is what the host must be told, normalized after clamping: 9 on kSteps
  // becomes 4 and so 1.0, and -6 on kFar is 18 / 30 = 0.6.
  struct Case {
    std::function<void(TestClient&)> set;
    TestParam param;
    double value;
    float reported;
  } cases[] = {
      {[](TestClient& c) { c.switchParam().setFromGUI(false); }, kSwitch, 0, 0.0f},
      {[](TestClient& c) { c.steps().setFromGUI(9); }, kSteps, 4, 1.0f},
      {[](TestClient& c) { c.steps().setFromGUI(-9); }, kSteps, 0, 0.0f},
      {[](TestClient& c) { c.steps().setFromGUINormalized(0.625); }, kSteps, 3, 0.75f},
      {[](TestClient& c) { c.mode().setFromGUINormalized(-3.0); }, kMode, 0, 0.0f},
      {[](TestClient& c) { c.floatParam(kFar).setFromGUI(100.0); }, kFar, 6.0, 1.0f},
      {[](TestClient& c) { c.floatParam(kFar).setFromGUI(-6.0); }, kFar, -6.0, 0.6f},
      {[](TestClient& c) { c.floatParam(kFreq).setFromGUINormalized(1.7); }, kFreq, 10.0, 1.0f},
      {[](TestClient& c) { c.floatParam(kLevel).setFromGUINormalized(3.0); }, kLevel, 18.0, 1.0f},
      {[](TestClient& c) { c.floatParam(kLevel).setFromGUI(-INFINITY); }, kLevel, -INFINITY, 0.0f},
      {[](TestClient& c) { c.floatParam(kLevel).setFromGUI(40.0); }, kLevel, 18.0, 1.0f},
  };
  RecordingListener watcher{"W", log};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    Parameter& param = *client->parameter(c.param);
    param.addListener(&watcher);
    takeLog();
    c.set(*client);
    EXPECT_EQ(plainValue(param), c.value);
    EXPECT_EQ(host.lastAutomated, c.reported);
    const EventLog events = takeLog();
    // Asserted because front and back need a non-empty log. Rows on kFar also log A and B, so only
    // the first and last events are compared.
    ASSERT_GE(events.size(), 2u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The value after the index is covered by lastAutomated.
    EXPECT_EQ(events.front().rfind("host automate " + std::to_string(c.param), 0), 0u);
    EXPECT_EQ(events.back(), "W changed " + std::to_string(c.param));
    // Several rows share a parameter, and a registration left behind would make the watcher hear
    // the next change twice.
    param.removeListener(&watcher);
  }
}

TEST_F(ParameterGestures, SetFromGUIWithoutHostStillNotifies) {
  client->setHostCommand(nullptr);
  p().beginParamEdit();
  p().setFromGUI(1.0);
  p().endParamEdit();
  EXPECT_EQ(takeLog(), (EventLog{"A begin 3", "B begin 3", "A changed 3", "B changed 3", "A end 3", "B end 3"}));
}

TEST(ParameterListeners, RemoveMovesTheLastIntoTheGap) {
  EventLog log;
  RecordingListener l1{"1", log}, l2{"2", log}, l3{"3", log}, stranger{"x", log};
  LinearFloatParameter p(0, "P", "", 0, 1, 0);
  p.removeListener(&l1);  // empty list
  EXPECT_EQ(p.listenerCount(), 0u);
  p.addListener(&l1);
  p.addListener(&l2);
  p.addListener(&l3);
  p.removeListener(&stranger);
  EXPECT_EQ(p.listenerCount(), 3u);
  // The last listener, l3, fills slot 0, so the order becomes l3, l2. Code that relies on the
  // order of registration cannot count on it after a removal.
  p.removeListener(&l1);
  ASSERT_EQ(p.listenerCount(), 2u);
  EXPECT_EQ(p.listener(0), &l3);
  EXPECT_EQ(p.listener(1), &l2);
}

TEST(ParameterListeners, ListenerAddedTwiceHearsTwice) {
  EventLog log;
  RecordingListener l{"L", log};
  BoolParameter p(5, "P", false);
  p.addListener(&l);
  p.addListener(&l);
  p.setFromHost(1.0);
  EXPECT_EQ(log, (EventLog{"L changed 5", "L changed 5"}));
  // Takes away one of the two registrations, so the next change is still heard once.
  p.removeListener(&l);
  log.clear();
  p.setFromHost(0.0);
  EXPECT_EQ(log, (EventLog{"L changed 5"}));
}

}  // namespace
}  // namespace vexel::client::testing
