// The plug-in's declaration: identity, layouts, the parameters and the factory bank.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "halverd/factory_bank.h"
#include "halverd/halverd_param.h"
#include "halverd/main.h"
#include "vexel/client/params.h"
#include "vexel/client/preset.h"
#include "vexel/core/object.h"

namespace halverd {
namespace {

using namespace vexel::client;

// Checks what a host and saved projects see of the plug-in: identity, channel layouts, parameter
// ranges and texts, and the factory presets. Each test gets a fresh client from the fixture, so
// parameters start at their defaults and preset selections cannot leak between tests. The
// fixture's helpers turn parameter text into strings for comparison. One list of choice labels
// gives the expected stored fractions both for the live choice parameters and for the presets read
// through the client's bank. The last test needs no client and reads the raw bank bytes directly.
class Declaration : public ::testing::Test {
 protected:
  void SetUp() override { client = createClient<HalverdClient>(); }
  void TearDown() override { vexel::destroyObject(client); }

  // Formats the parameter's current value, so the result depends on any preset selected earlier in
  // the test. Returning a std::string copies the text out before the local buffer goes away.
  std::string text(int32_t index) {
    char buffer[64];
    client->parameter(size_t(index))->toDisplay(buffer, sizeof(buffer));
    return buffer;
  }
  // Formats a normalized value passed in by the caller, where text() shows the value the parameter
  // holds now.
  std::string textFor(int32_t index, double normalized) {
    char buffer[64];
    client->parameter(size_t(index))->stringFromNormalizedValue(normalized, buffer, sizeof(buffer));
    return buffer;
  }
  // The string is built from pointer and length, so the comparison does not rely on a terminating
  // zero after the characters.
  std::string name(int32_t index) {
    Text t = client->parameter(size_t(index))->name();
    return std::string(t.chars, t.length);
  }
  std::string label(int32_t index) {
    Text t = client->parameter(size_t(index))->label();
    return std::string(t.chars, t.length);
  }

  HalverdClient* client = nullptr;
};

TEST_F(Declaration, IdentityLayoutsAndAnswers) {
  const PluginInfo& info = client->info();
  EXPECT_EQ(std::string(info.pluginName.chars, info.pluginName.length), "Halverd 2");
  EXPECT_EQ(std::string(info.vendorName.chars, info.vendorName.length), "Tolvar Audio");
  // Identifiers are compared as four raw bytes, with no terminator expected.
  EXPECT_EQ(std::memcmp(info.pluginUniqueID, "@s22", 4), 0);
  EXPECT_EQ(std::memcmp(info.vendorUniqueID, "Tolv", 4), 0);
  EXPECT_EQ(info.publicVersion.major, 2);
  EXPECT_EQ(info.publicVersion.minor, 8);
  EXPECT_EQ(info.publicVersion.patch, 0);
  EXPECT_EQ(info.hasGUI, 1);
  // The OR of the three flags is zero only when each of them is zero, so one comparison covers
  // them all.
  EXPECT_EQ(info.isSynth | info.receivesMIDI | info.sendsMIDI, 0);
  EXPECT_EQ(info.category, 5);
  // Must be fatal: the lines below index both entries. Their order is checked too, mono to stereo
  // before stereo to stereo.
  ASSERT_EQ(client->legalIO().size(), 2u);
  EXPECT_EQ(client->legalIO()[0].inputs, 1);
  EXPECT_EQ(client->legalIO()[0].outputs, 2);
  EXPECT_EQ(client->legalIO()[1].inputs, 2);
  EXPECT_EQ(client->legalIO()[1].outputs, 2);
  // The same 3 samples are expected at each rate, so the latency is a fixed number of samples and
  // not a fixed time.
  for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) EXPECT_EQ(client->latencySamples(rate), 3);
  EXPECT_EQ(client->tailSizeInSeconds(), 60.0f);
  EXPECT_EQ(client->maxFramesInProcess(), 128);
}

TEST_F(Declaration, ParameterTable) {
  struct Row {
    const char* name;
    ParameterKind kind;
    const char* label;
    double lo, hi, def;
    const char* defaultText;
  };
  const double inf = INFINITY;
  // Rows stand in parameter index order, because row k is compared with parameter k. Bounds and
  // defaults are in display units, and for choices they are list positions: "LFO Tempo" defaults
  // to 9, shown as "4/4". Moving a parameter means moving its row.
  const Row rows[kParamCount] = {
      {"Far", ParameterKind::Float, "", -24, 6, 0, "0.00"},
      {"Stereo Width", ParameterKind::Float, "%", 0, 200, 100, "100.00"},
      {"Tilt Filter", ParameterKind::Float, "dB", -6, 6, 0, "0.00"},
      {"Pan", ParameterKind::Float, "deg", -90, 90, 0, "0.00"},
      {"Pan > Delay", ParameterKind::Float, "%", 0, 200, 100, "100.00"},
      {"Pan > Spectral", ParameterKind::Float, "%", 0, 200, 100, "100.00"},
      {"LFO Wave", ParameterKind::Enum, "", 0, 9, 0, "Sine"},
      {"LFO Tempo", ParameterKind::Enum, "", 0, 13, 9, "4/4"},
      {"LFO Phase", ParameterKind::Float, "deg", -180, 180, 0, "0.00"},
      {"LFO Freq", ParameterKind::Float, "Hz", double(0.05f), 10, 1, "1.00"},
      {"LFO > Pan", ParameterKind::Float, "%", -100, 100, 0, "0.00"},
      {"LFO > Far", ParameterKind::Float, "%", -100, 100, 0, "0.00"},
      {"LFO > Gain", ParameterKind::Float, "%", -100, 100, 0, "0.00"},
      {"LFO > Tilt", ParameterKind::Float, "%", -100, 100, 0, "0.00"},
      {"Output Level", ParameterKind::Float, "dB", -inf, 18, 0, "0.0"},
      {"Global Amount", ParameterKind::Float, "%", 0, 100, 100, "100.00"},
      {"Check Mono", ParameterKind::Bool, "", 0, 1, 0, "no"},
      {"Pan > Level", ParameterKind::Float, "%", 0, 200, 100, "100.00"},
      {"Reverb Enable", ParameterKind::Bool, "", 0, 1, 1, "yes"},
      {"Reverb Late Mix", ParameterKind::Float, "%", 0, 100, 0, "0.00"},
      {"Reverb Decay", ParameterKind::Float, "%", 20, 500, 100, "100.00"},
      {"Room Tail", ParameterKind::Float, "%", -100, 100, 0, "0.00"},
      {"Room Size", ParameterKind::Float, "%", 20, 150, 100, "100.00"},
      {"Room Algorithm", ParameterKind::Enum, "", 0, 4, 3, "Heaven"},
      {"Far > Width", ParameterKind::Float, "%", 0, 200, 100, "100.00"},
      {"Far > Early", ParameterKind::Float, "%", 0, 200, 100, "100.00"},
      {"Far > Late Mix", ParameterKind::Float, "%", 0, 200, 100, "100.00"},
      {"Predelay Time", ParameterKind::Float, "ms", 0, 400, 0, "0.0"},
      {"Predelay Mode", ParameterKind::Enum, "", 0, 4, 0, "Auto"},
      {"Room Bass", ParameterKind::Float, "%", -100, 100, 0, "0.00"},
      {"Delay Enable", ParameterKind::Bool, "", 0, 1, 0, "no"},
      {"Delay Mix", ParameterKind::Float, "%", 0, 100, 50, "50.00"},
      {"Delay Sync", ParameterKind::Enum, "", 0, 10, 6, "3/4"},
      {"Delay Time", ParameterKind::Float, "ms", 60, 1000, 100, "100.00"},
      {"Feedback", ParameterKind::Float, "s", 0.5, 20, double(3.1622f), "3.16"},
      {"Delay Low Cut", ParameterKind::Float, "Hz", 10, 1000, 10, "10.00"},
      {"Delay High Cut", ParameterKind::Float, "Hz", 500, 20000, 20000, "20000.00"},
      {"Delay Diffusion", ParameterKind::Float, "%", 0, 100, 50, "50.00"},
      {"Circuit Bend RmulDry", ParameterKind::Bool, "", 0, 1, 0, "no"},
      {"Circuit Bend swapLR", ParameterKind::Bool, "", 0, 1, 0, "no"},
      {"Circuit Bend IDx80", ParameterKind::Bool, "", 0, 1, 0, "no"},
      {"Circuit Bend R/8", ParameterKind::Bool, "", 0, 1, 0, "no"},
      {"Circuit Bend noPgPg", ParameterKind::Bool, "", 0, 1, 0, "no"},
      {"Circuit Bend D/8", ParameterKind::Bool, "", 0, 1, 0, "no"},
  };
  // Fatal, since the loop below asks for a parameter at every index up to kParamCount.
  ASSERT_EQ(client->parameterCount(), size_t(kParamCount));
  for (int32_t k = 0; k < kParamCount; ++k) {
    const Row& row = rows[k];
    Parameter* p = client->parameter(size_t(k));
    // Adds the row's name to failures inside the loop, which would otherwise show only the values
    // that differ.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(p->index(), k);
    EXPECT_EQ(name(k), row.name);
    EXPECT_EQ(label(k), row.label);
    EXPECT_EQ(p->kind(), row.kind);
    EXPECT_TRUE(p->isAutomatable());
    EXPECT_EQ(text(k), row.defaultText);
    if (row.kind == ParameterKind::Float) {
      EXPECT_EQ(p->asFloat()->minimum(), row.lo);
      EXPECT_EQ(p->asFloat()->maximum(), row.hi);
      EXPECT_EQ(p->asFloat()->defaultValue(), row.def);
      // The client is fresh, so the current value must equal the default. The choice and switch
      // branches rely on this as well: they test the default through value() alone.
      EXPECT_EQ(p->asFloat()->value(), row.def);
    } else if (row.kind == ParameterKind::Enum) {
      EXPECT_EQ(p->asInteger()->minimum(), int32_t(row.lo));
      EXPECT_EQ(p->asInteger()->maximum(), int32_t(row.hi));
      EXPECT_EQ(p->asInteger()->value(), int32_t(row.def));
    } else {
      EXPECT_EQ(p->asBool()->value(), row.def != 0);
    }
  }
  // Limits are single-precision constants widened, not the decimal values.
  EXPECT_EQ(client->parameter(kLfoFreq)->asFloat()->minimum(), double(0.05f));
  // The tolerance of 1e-16 is what tells the two apart: 0.05f widened to double lies about 7.5e-10
  // above the decimal 0.05, so a limit written as a double would fail.
  EXPECT_NEAR(client->parameter(kLfoFreq)->asFloat()->minimum(), 0.0500000007450581, 1e-16);
  EXPECT_EQ(client->parameter(kFeedback)->asFloat()->defaultValue(), 3.1621999740600586);
}

TEST_F(Declaration, EnumerationLabels) {
  struct Case {
    int32_t index;
    int32_t value;
    const char* text;
  };
  const Case cases[] = {
      {kLfoWave, 1, "Half-sine"}, {kLfoWave, 5, "PWM 25%"},   {kLfoWave, 9, "Random Raw"}, {kLfoTempo, 0, "Free"},
      {kLfoTempo, 1, "128/4"},    {kLfoTempo, 13, "1/8"},     {kRoomAlgorithm, 4, "Cave"}, {kPredelayMode, 4, "3/16"},
      {kDelaySync, 7, "5/8"},     {kDelaySync, 10, "1/4"},
  };
  for (const Case& c : cases) {
    // Goes from value to fraction to text, so both conversions must agree. For "Delay Sync", value
    // 7 of 0 to 10 becomes 0.7 and must read "5/8".
    IntegerParameter* p = client->parameter(size_t(c.index))->asInteger();
    EXPECT_EQ(textFor(c.index, p->toNormalized(c.value)), c.text);
  }
}

// A choice is stored as the fraction of its list that its value stands at: saved projects,
// automation and the factory bank hold these fractions, so a list that grows or moves a
// value must fail here rather than move what users saved.
struct StoredChoice {
  HalverdParam index;
  double lastValue;  // the stored value of label i is i / lastValue
  // In value order, starting at the parameter's minimum. The list must hold lastValue + 1 labels.
  // Even appending one shifts the others: "Wood" is 2/4 = 0.5 among five rooms but would be 2/5 =
  // 0.4 among six.
  std::vector<std::string> labels;
};
// Built once on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<StoredChoice>& storedChoices() {
  static const std::vector<StoredChoice> choices = {
      {kLfoWave, 9, {"Sine", "Half-sine", "Triangle", "TriPow2", "Square", "PWM 25%", "Triplet", "Saw",
                     "Random Smooth", "Random Raw"}},
      {kLfoTempo, 13, {"Free", "128/4", "64/4", "32/4", "24/4", "16/4", "12/4", "8/4", "6/4", "4/4", "3/4", "2/4",
                       "1/4", "1/8"}},
      {kRoomAlgorithm, 4, {"Dark", "Concrete", "Wood", "Heaven", "Cave"}},
      {kPredelayMode, 4, {"Auto", "Manual", "1/16", "1/8", "3/16"}},
      {kDelaySync, 10, {"Free", "16/4", "12/4", "8/4", "6/4", "4/4", "3/4", "5/8", "2/4", "3/8", "1/4"}},
  };
  return choices;
}

float storedValueOf(HalverdParam index, const std::string& label) {
  for (const StoredChoice& c : storedChoices())
    for (size_t i = 0; i < c.labels.size(); ++i)
      if (c.index == index && c.labels[i] == label) return float(double(i) / c.lastValue);
  ADD_FAILURE() << "no value " << label << " of parameter " << index;
  // Outside the 0 to 1 range of stored values, so the caller's comparison fails too instead of
  // matching by chance.
  return -1.0f;
}

TEST_F(Declaration, EveryChoiceKeepsItsStoredValue) {
  size_t pinned = 0;
  for (int32_t k = 0; k < kParamCount; ++k)
    if (client->parameter(size_t(k))->kind() == ParameterKind::Enum) ++pinned;
  // Catches a new choice parameter that has no entry in the list, which the loop below would never
  // visit.
  EXPECT_EQ(pinned, storedChoices().size()) << "a choice parameter without pinned values";
  for (const StoredChoice& c : storedChoices()) {
    IntegerParameter* p = client->parameter(size_t(c.index))->asInteger();
    ASSERT_EQ(p->kind(), ParameterKind::Enum) << name(c.index);
    EXPECT_EQ(size_t(p->maximum() - p->minimum() + 1), c.labels.size()) << name(c.index);
    for (size_t i = 0; i < c.labels.size(); ++i) {
      // Label i belongs to minimum + i, so the list position and the parameter's own value stay in
      // step even if a minimum is not zero.
      const double stored = p->toNormalized(p->minimum() + int32_t(i));
      EXPECT_EQ(float(stored), storedValueOf(c.index, c.labels[i])) << name(c.index) << " " << c.labels[i];
      EXPECT_EQ(textFor(c.index, stored), c.labels[i]) << name(c.index);
    }
  }
}

// The factory presets' choices, by the labels their stored values must keep meaning.
TEST_F(Declaration, FactoryPresetChoicesKeepTheirValues) {
  struct Row {
    const char* wave;
    const char* tempo;
    const char* room;
    const char* predelay;
    const char* sync;
  };
  // One row per preset in bank order, since row i is compared with preset i. A preset inserted in
  // the middle needs its row at the same place.
  const Row presets[] = {
      {"Sine", "4/4", "Heaven", "Auto", "Free"},             // Default
      {"Triangle", "128/4", "Wood", "Manual", "3/4"},        // Back And Forth
      {"Saw", "4/4", "Heaven", "Manual", "Free"},            // Bass Ducking
      {"Saw", "4/4", "Wood", "Manual", "3/4"},               // Kick More Dynamics
      {"Sine", "4/4", "Dark", "Manual", "3/4"},              // Kick Illegal Reverb
      {"Sine", "4/4", "Concrete", "Auto", "3/4"},            // Concrete Tunnel
      {"Sine", "4/4", "Heaven", "Manual", "3/4"},            // Reverb Send Mountain
      {"Sine", "4/4", "Cave", "Manual", "3/4"},              // Reverb Send Moria
      {"Sine", "4/4", "Wood", "Auto", "3/4"},                // Once At The Chalet
      {"Sine", "4/4", "Dark", "Manual", "3/4"},              // Drums Dark Plate
      {"Random Raw", "4/4", "Dark", "Auto", "3/4"},          // Random Pan
      {"Random Smooth", "8/4", "Wood", "Auto", "3/4"},       // Random Movement
      {"Sine", "64/4", "Heaven", "Auto", "3/4"},             // Rolling On The Floor
      {"Square", "1/4", "Heaven", "1/8", "3/4"},             // Vocals Goa Gate
  };
  PresetBank& bank = client->presetBank();
  // Fatal, because the loop runs to the bank's count and would otherwise read past the end of the
  // rows.
  ASSERT_EQ(size_t(bank.count()), std::size(presets));
  for (int32_t i = 0; i < bank.count(); ++i) {
    const Row& r = presets[i];
    const auto& values = bank.preset(i)->values();
    const std::pair<HalverdParam, const char*> choices[] = {
        {kLfoWave, r.wave}, {kLfoTempo, r.tempo}, {kRoomAlgorithm, r.room}, {kPredelayMode, r.predelay},
        {kDelaySync, r.sync}};
    for (const auto& [index, label] : choices)
      EXPECT_EQ(values[size_t(index)], storedValueOf(index, label)) << "preset " << i << ", " << name(index);
  }
}

TEST_F(Declaration, PredelayAndOutputLevelMappings) {
  Parameter* predelay = client->parameter(kPredelayTime);
  FloatParameter* f = predelay->asFloat();
  // The time follows the square of the normalized value: 400 x 0.5 x 0.5 = 100 ms, and 0.25 gives
  // 400 x 0.0625 = 25 ms. Negative and NaN inputs must land on 0.
  EXPECT_DOUBLE_EQ(f->toNormalized(100.0), 0.5);
  EXPECT_EQ(f->toNormalized(400.0), 1.0);
  EXPECT_EQ(f->toNormalized(0.0), 0.0);
  EXPECT_EQ(f->toNormalized(-50.0), 0.0);
  EXPECT_EQ(f->toNormalized(std::nan("")), 0.0);
  EXPECT_DOUBLE_EQ(f->fromNormalized(0.25), 25.0);
  EXPECT_EQ(textFor(kPredelayTime, 0.25), "25.0");
  EXPECT_EQ(textFor(kPredelayTime, 0.5), "100.0");
  // 0 dB lies 18 dB below the top of the range. Dividing by 40 rather than 20 gives the square
  // root of the amplitude ratio: 10^(-18/20) is about 0.126, and its root is 0.3548.
  EXPECT_NEAR(client->parameter(kOutputLevel)->getNormalized(), std::pow(10.0, -18.0 / 40.0), 1e-12);
  EXPECT_NEAR(client->parameter(kOutputLevel)->getNormalized(), 0.3548, 1e-4);
}

// The bank the tool writes, read back through the plug-in's own reader.
TEST_F(Declaration, FactoryPresets) {
  PresetBank& bank = client->presetBank();
  ASSERT_EQ(bank.count(), kFactoryPresetCount);
  auto presetName = [&](int32_t i) {
    Text t = bank.preset(i)->name();
    return std::string(t.chars, t.length);
  };
  EXPECT_EQ(presetName(0), "Default");
  EXPECT_EQ(presetName(3), "Kick More Dynamics");
  EXPECT_EQ(presetName(13), "Vocals Goa Gate");
  EXPECT_EQ(bank.currentIndex(), 0);

  // Program 0: every default but "Delay Sync", which is "Free".
  const auto& defaults = bank.preset(0)->values();
  for (int32_t k = 0; k < kParamCount; ++k) {
    // The parameter's own default for "Delay Sync" is "3/4", stored as 0.6, so this one entry
    // needs an exception. The cast matches the bank's single precision.
    float expected = k == kDelaySync ? 0.0f : float(client->parameter(size_t(k))->getNormalizedDefault());
    EXPECT_EQ(defaults[size_t(k)], expected) << k;
  }
  struct Stored {
    int32_t preset, parameter;
    float normalized;
  };
  // Six-decimal values, hence the 1e-6 tolerance. Some ranges are linear and some logarithmic:
  // "Far" at 0 in -24 to 6 is 24/30 = 0.8, while "Room Size" at 100 in 20 to 150 is ln(5)/ln(7.5)
  // = 0.798767.
  const Stored stored[] = {
      {0, kFar, 0.8f},           {0, kLfoFreq, 0.565412f},    {0, kOutputLevel, 0.354813f},
      {0, kRoomSize, 0.798767f}, {0, kRoomAlgorithm, 0.75f},  {0, kDelayTime, 0.181568f},
      {0, kFeedback, 0.499993f}, {1, kFar, 0.459351f},        {1, kLfoWave, 0.222222f},
      {2, kDelaySync, 0.0f},     {4, kDelaySync, 0.6f},       {11, kLfoTempo, 0.538462f},
      {13, kPredelayMode, 0.75f}, {13, kRoomBass, 0.405263f}, {10, kCircuitBendNoPgPg, 1.0f},
  };
  for (const Stored& s : stored)
    EXPECT_NEAR(bank.preset(s.preset)->values()[size_t(s.parameter)], s.normalized, 1e-6)
        << s.preset << " " << s.parameter;

  // Selecting a preset must reach the live parameters. The values checked differ from the
  // defaults: reverb is on, phase is 0 and the room is "Heaven" in a fresh client.
  bank.selectFromHost(3);  // "Kick More Dynamics"
  EXPECT_FALSE(client->parameter(kReverbEnable)->asBool()->value());
  EXPECT_DOUBLE_EQ(client->parameter(kLfoPhase)->asFloat()->value(), 180.0);
  EXPECT_EQ(text(kRoomAlgorithm), "Wood");
  bank.selectFromHost(10);  // "Random Pan"
  EXPECT_TRUE(client->parameter(kCircuitBendNoPgPg)->asBool()->value());
  bank.selectFromHost(0);
  // "Free" can only come from the preset here, as the parameter's default is "3/4".
  EXPECT_EQ(text(kDelaySync), "Free");
  EXPECT_EQ(text(kLfoTempo), "4/4");
}

TEST(FactoryBank, LayoutHeader) {
  EXPECT_EQ(std::memcmp(kFactoryBank, "CcnK", 4), 0);
  EXPECT_EQ(std::memcmp(kFactoryBank + 8, "FxBk", 4), 0);
  EXPECT_EQ(std::memcmp(kFactoryBank + 16, "@s22", 4), 0);
  // Byte 27 is the low byte of the big-endian count at offset 24, so this check suits counts below
  // 256.
  EXPECT_EQ(kFactoryBank[27], kFactoryProgramCount);
  // With 44 parameters a program takes 56 + 176 = 232 bytes, and 14 programs after the 156-byte
  // bank header make 3404 bytes. Adding a parameter changes every program's offset, so the bank
  // must be written again.
  const int32_t programBytes = 56 + 4 * kParamCount;  // the program's header, then one float per parameter
  EXPECT_EQ(156 + kFactoryProgramCount * programBytes, int32_t(kFactoryBankSize));
  for (int32_t p = 0; p < kFactoryProgramCount; ++p) {
    const uint8_t* program = kFactoryBank + 156 + p * programBytes;
    EXPECT_EQ(std::memcmp(program + 8, "FxCk", 4), 0) << p;
    EXPECT_EQ(program[27], kParamCount) << p;
  }
}

}  // namespace
}  // namespace halverd
