/*
 * Checks presets, the reading of FXB banks and the chunk that saves and restores a client's state.
 * BankWriter puts the input together byte by byte, and readBank and loadChunk hand it to the code
 * under test, so readers are checked against bytes that the client did not write. The bank tests
 * look at the presets collected, also after a failed read; the chunk tests look at the current
 * preset index and the normalized parameter values. Where presets must be told apart, the client
 * gets threeDistinctPresets as its presetsToBuild.
 */
#include "vexel/client/preset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "vexel/client/test_client.h"

namespace vexel::client::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Goes by the stored length, so a wrong length shows up even where the characters are right.
std::string nameOf(const Preset& p) { return std::string(p.name().chars, p.name().length); }

// Presets 0..2 hold distinct values so that applying one is visible.
Vec<Preset*> threeDistinctPresets(Client& client) {
  Vec<Preset*> presets;
  for (int k = 0; k < 3; ++k) {
    Preset* p = makeDefaultPreset(client);
    // Parameter 3 is 0.13, 0.23 or 0.33 in the three presets. With eight parameters the spread
    // inside a preset is 0.07, less than the 0.1 between presets, so no value occurs in two of
    // them.
    for (size_t i = 0; i < p->values().size(); ++i) p->values()[i] = float(0.1 * (k + 1) + 0.01 * double(i));
    presets.push(p);
  }
  return presets;
}

// Narrowed to float because presets and chunks hold floats, which lets the tests compare whole
// vectors exactly.
std::vector<float> normalizedValues(Client& client) {
  std::vector<float> out;
  for (size_t i = 0; i < client.parameterCount(); ++i) out.push_back(float(client.parameter(i)->getNormalized()));
  return out;
}

TEST(Presets, DefaultPresetHoldsTheNormalizedDefaults) {
  ClientHolder client;
  Preset* p = makeDefaultPreset(*client);
  EXPECT_EQ(nameOf(*p), "Default");
  // The name must also end with a NUL right behind its seven letters, for callers that use chars
  // alone.
  EXPECT_EQ(p->name().chars[7], '\0');
  ASSERT_EQ(p->values().size(), client->parameterCount());
  for (size_t i = 0; i < client->parameterCount(); ++i)
    EXPECT_EQ(p->values()[i], float(client->parameter(i)->getNormalizedDefault()));
  destroyObject(p);
}

TEST(Presets, ApplyingAShortPresetGivesTheRestTheirDefaults) {
  ClientHolder client;
  // Moves the parameters away from their defaults first. One that applyToClient skipped would stay
  // at 0, where kFar, for example, must return to 0.8.
  for (size_t i = 0; i < client->parameterCount(); ++i) client->parameter(i)->setFromHost(0.0);
  Preset p;
  p.values().push(1.0f);
  p.values().push(1.0f);
  p.applyToClient(*client);
  EXPECT_EQ(client->parameter(0)->getNormalized(), 1.0);
  EXPECT_EQ(client->parameter(1)->getNormalized(), 1.0);
  for (size_t i = 2; i < client->parameterCount(); ++i)
    EXPECT_NEAR(client->parameter(i)->getNormalized(), client->parameter(i)->getNormalizedDefault(), 1e-12);
}

TEST(PresetBank, HostSelectionAppliesOnlyTheValues) {
  ClientHolder client([](TestClient& t) { t.presetsToBuild = threeDistinctPresets; });
  PresetBank& bank = client->presetBank();
  // A copy, because the check below has to compare the preset with its state before the live edit.
  const std::vector<float> preset0Before(bank.preset(0)->values().begin(), bank.preset(0)->values().end());
  client->floatParam(kFar).setFromHost(0.25);  // a live edit
  // The values of preset 2 reach the parameters, but preset 0 stays current. Were the index to
  // move as well, a later save would name a different preset.
  bank.selectFromHost(2);
  EXPECT_EQ(bank.currentIndex(), 0);
  EXPECT_EQ(normalizedValues(*client)[kFar], bank.preset(2)->values()[kFar]);
  // The live edit was not saved into the current preset.
  EXPECT_EQ(std::vector<float>(bank.preset(0)->values().begin(), bank.preset(0)->values().end()), preset0Before);
  bank.selectFromHost(-1);
  bank.selectFromHost(3);
  EXPECT_EQ(bank.currentIndex(), 0);
  // A save after the host's selection still records the earlier current preset.
  Vec<uint8_t> chunk;
  bank.writeStateChunk(chunk);
  // Byte 16 is the low byte of the preset index, which follows four header fields of four bytes
  // each.
  EXPECT_EQ(chunk[16], 0);
}

TEST(PresetBank, ConsoleLoadKeepsLiveValuesWithThePresetThatWasCurrent) {
  ClientHolder client([](TestClient& t) { t.presetsToBuild = threeDistinctPresets; });
  PresetBank& bank = client->presetBank();
  bank.loadPreset(1);
  EXPECT_EQ(bank.currentIndex(), 1);
  client->floatParam(kFar).setFromHost(0.25);
  client->steps().setFromHost(1.0);
  // Has to be read before the next load, which replaces the live values with those of preset 2.
  const std::vector<float> live = normalizedValues(*client);
  // Unlike selectFromHost, this first stores the live values in preset 1, the current one, and
  // then applies preset 2 and makes it current.
  bank.loadPreset(2);
  EXPECT_EQ(bank.currentIndex(), 2);
  EXPECT_EQ(std::vector<float>(bank.preset(1)->values().begin(), bank.preset(1)->values().end()), live);
  EXPECT_EQ(normalizedValues(*client)[kFar], bank.preset(2)->values()[kFar]);
  bank.loadPreset(3);  // outside the bank: nothing
  bank.loadPreset(-1);
  EXPECT_EQ(bank.currentIndex(), 2);
  EXPECT_EQ(normalizedValues(*client)[kFar], bank.preset(2)->values()[kFar]);
}

// ---------------------------------------------------------------- FXB

// Writes banks the way the published layout lays them out, for the reader to read.
struct BankWriter {
  Bytes bytes;
  // Copies exactly four characters, so t must have at least four; its NUL is not written.
  void tag(const char* t) { bytes.insert(bytes.end(), t, t + 4); }
  // Highest byte first: 0x01020304 becomes 01 02 03 04, where le below gives 04 03 02 01.
  void be(uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) bytes.push_back(uint8_t(v >> s));
  }
  void le(uint32_t v) {
    for (int s = 0; s <= 24; s += 8) bytes.push_back(uint8_t(v >> s));
  }
  void beFloat(float f) {
    uint32_t bits;
    // Copies the bit pattern, since converting the float to an integer would lose its fraction.
    std::memcpy(&bits, &f, 4);
    be(bits);
  }
  // The chunk size is the one little-endian number, and that many filler bytes follow it. Without
  // filler the header takes seven fields of four bytes plus 128 zero bytes, 156 in all, an offset
  // that several tests use.
  void header(int32_t programs, const char* id = "Tst1", int32_t chunkSize = 0) {
    tag("CcnK");
    le(uint32_t(chunkSize));
    for (int32_t i = 0; i < chunkSize; ++i) bytes.push_back(0xEE);
    tag("FxBk");
    be(1);
    tag(id);
    be(1);
    be(uint32_t(programs));
    bytes.insert(bytes.end(), 128, 0);
  }
  // Takes 56 bytes plus four for each value. A negative valueCount is announced as it stands while
  // the loop writes no values, which gives the row with a negative count its input.
  void program(const std::string& name, int32_t valueCount, float base, const char* id = "Tst1",
               uint32_t version = 1) {
    tag("CcnK");
    le(0);
    tag("FxCk");
    be(version);
    tag(id);
    be(1);
    be(uint32_t(valueCount));
    // The name field is 28 bytes wide: longer names are cut and shorter ones filled with NULs, so
    // a name of exactly 28 letters has no NUL behind it.
    std::string padded = name.substr(0, 28);
    padded.resize(28, '\0');
    bytes.insert(bytes.end(), padded.begin(), padded.end());
    for (int32_t i = 0; i < valueCount; ++i) beFloat(base + 0.01f * float(i));
  }
};

// Holds copies, so the presets can be destroyed before anything is compared. The lists are filled
// regardless of ok, because a failed read may still deliver presets.
struct ReadResult {
  bool ok;
  std::vector<std::string> names;
  std::vector<std::vector<float>> values;
};

// A maxCount of -1 sets no limit. The presets delivered belong to the caller even when the read
// fails, so the loop destroys them in either case.
ReadResult readBank(Client& client, const Bytes& bytes, int32_t maxCount) {
  Vec<Preset*> presets;
  ReadResult r;
  r.ok = readPresetBankFXB(bytes.data(), bytes.size(), client, maxCount, presets);
  for (Preset* p : presets) {
    r.names.push_back(nameOf(*p));
    r.values.emplace_back(p->values().begin(), p->values().end());
    destroyObject(p);
  }
  presets.release();
  return r;
}

Bytes threeProgramBank() {
  BankWriter w;
  w.header(3);
  w.program("First", kTestParamCount, 0.1f);
  w.program("Second", kTestParamCount, 0.2f);
  w.program("Third", kTestParamCount, 0.3f);
  return w.bytes;
}

TEST(FxbReader, ReadsNamesAndBigEndianValues) {
  ClientHolder client;
  const Bytes bank = threeProgramBank();
  // With eight parameters a program has 88 bytes and the bank 156 + 3 * 88 = 420. This pins the
  // sizes that other tests use as offsets.
  ASSERT_EQ(bank.size(), 156u + 3u * (56u + 4u * kTestParamCount));
  const ReadResult all = readBank(*client, bank, -1);
  ASSERT_TRUE(all.ok);
  EXPECT_EQ(all.names, (std::vector<std::string>{"First", "Second", "Third"}));
  for (size_t i = 0; i < size_t(kTestParamCount); ++i) EXPECT_EQ(all.values[1][i], 0.2f + 0.01f * float(i));
  // Stopping at the maximum counts as success, although a third program follows.
  const ReadResult two = readBank(*client, bank, 2);
  ASSERT_TRUE(two.ok);
  EXPECT_EQ(two.names, (std::vector<std::string>{"First", "Second"}));
}

TEST(FxbReader, NamesValueCountsAndChunkSizes) {
  ClientHolder client;
  BankWriter w;
  w.header(3, "Tst1", 4);  // a chunk size of 4 skips four bytes before "FxBk"
  // The name fills its whole field, so the reader must stop at 28 characters and not look for a
  // NUL.
  w.program(std::string(28, 'N'), 5, 0.5f);                   // fewer values than parameters
  // The three surplus values are 12 bytes. Unless they are skipped, the reader would look for the
  // next program in the middle of them.
  w.program("Default", kTestParamCount + 3, 0.25f);           // more: the surplus is skipped
  w.program("After", kTestParamCount, 0.75f);
  const ReadResult r = readBank(*client, w.bytes, -1);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.names, (std::vector<std::string>{std::string(28, 'N'), "Default", "After"}));
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(r.values[0][i], 0.5f + 0.01f * float(i));
  for (size_t i = 5; i < size_t(kTestParamCount); ++i)
    EXPECT_EQ(r.values[0][i], float(client->parameter(i)->getNormalizedDefault()));
  ASSERT_EQ(r.values[1].size(), size_t(kTestParamCount));
  EXPECT_EQ(r.values[2][0], 0.75f);
}

TEST(FxbReader, RefusesMalformedBanks) {
  ClientHolder client;
  // The last field is the number of presets that must remain in the vector although the read is
  // refused: those completed before the failing program.
  struct Case {
    const char* what;
    Bytes bytes;
    int32_t maxCount;
    size_t presetsKept;
  };
  auto bankWith = [](auto edit) {
    BankWriter w;
    edit(w);
    return w.bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}, -1, 0},
      {"zero programs", bankWith([](BankWriter& w) { w.header(0); }), -1, 0},
      {"negative programs", bankWith([](BankWriter& w) { w.header(-2); }), -1, 0},
      {"maximum of 0", threeProgramBank(), 0, 0},
      {"program format 2", bankWith([](BankWriter& w) {
         w.header(2);
         w.program("a", kTestParamCount, 0);
         w.program("b", kTestParamCount, 0, "Tst1", 2);
       }), -1, 1},
      {"foreign program id", bankWith([](BankWriter& w) {
         w.header(2);
         w.program("a", kTestParamCount, 0);
         w.program("b", kTestParamCount, 0, "Tst2");
       }), -1, 1},
      {"negative value count", bankWith([](BankWriter& w) {
         w.header(1);
         w.program("a", -1, 0);
       }), -1, 0},
      {"fewer programs than announced", bankWith([](BankWriter& w) {
         w.header(3);
         w.program("a", kTestParamCount, 0);
       }), -1, 1},
      {"surplus values beyond the end", bankWith([](BankWriter& w) {
         w.header(1);
         w.program("a", kTestParamCount, 0);
         const uint8_t huge[4] = {0x7f, 0xff, 0xff, 0xff};  // announces 2^31 - 1 values
         // The value count stands 24 bytes into the program, behind six fields of four bytes. At
         // four bytes a value the announced size exceeds what 32 bits can count, so a length check
         // done in 32 bits could wrap around.
         std::memcpy(&w.bytes[156 + 24], huge, 4);
       }), -1, 0},
  };
  const char* foreignIds[] = {"Xst1", "TXt1", "TsX1", "TstX"};
  // Each id departs from "Tst1" at a different position, so a comparison that leaves out one of
  // the four letters lets a row through. The program carries the same id as the bank.
  for (const char* id : foreignIds) cases.push_back({id, bankWith([&](BankWriter& w) {
                                                       w.header(1, id);
                                                       w.program("a", kTestParamCount, 0, id);
                                                     }), -1, 0});
  Bytes badMagic = threeProgramBank();
  badMagic[0] = 'X';
  cases.push_back({"bank magic", badMagic, -1, 0});
  Bytes badBankTag = threeProgramBank();
  // Offset 9 is the small x of "FxBk", so this row also shows that the tag is compared with regard
  // to case.
  badBankTag[9] = 'X';
  cases.push_back({"FxBk", badBankTag, -1, 0});
  Bytes badProgramTag = threeProgramBank();
  badProgramTag[156 + 8] = 'X';
  cases.push_back({"FxCk", badProgramTag, -1, 0});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadResult r = readBank(*client, c.bytes, c.maxCount);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.names.size(), c.presetsKept);
  }
}

TEST(FxbReader, EveryCutKeepsOnlyTheCompletePrograms) {
  ClientHolder client;
  const Bytes bank = threeProgramBank();
  const size_t programSize = 56 + 4 * kTestParamCount;
  for (size_t cut = 0; cut < bank.size(); ++cut) {
    const Bytes shortBank(bank.begin(), bank.begin() + cut);
    const ReadResult r = readBank(*client, shortBank, -1);
    EXPECT_FALSE(r.ok) << cut;
    // A cut at 300 leaves 144 bytes behind the header, which is one program of 88 and part of a
    // second, so one preset is kept. Below 156 the subtraction would wrap around, as the type is
    // unsigned, hence the separate case.
    const size_t complete = cut < 156 ? 0 : (cut - 156) / programSize;
    EXPECT_EQ(r.names.size(), complete) << cut;
  }
}

// ---------------------------------------------------------------- state chunk

Bytes writeChunk(Client& client) {
  Vec<uint8_t> out;
  client.presetBank().writeStateChunk(out);
  return Bytes(out.begin(), out.end());
}

void loadChunk(Client& client, const Bytes& bytes) { client.presetBank().loadStateChunk(bytes.data(), bytes.size()); }

// The count can be given apart from the values, so that a chunk may announce 0 or -4 while eight
// values follow.
Bytes chunkOf(int32_t version, int32_t presetIndex, const std::vector<float>& values,
              std::optional<int32_t> count = std::nullopt) {
  BankWriter w;
  w.bytes = {0x0B, 0x20, 0xBA, 0x92};
  // Five little-endian fields follow the four magic bytes, so the values start at byte 24. The
  // preset index is at 16 and the count at 20.
  w.le(uint32_t(version));
  w.le(0);
  w.le(0x20800);
  w.le(uint32_t(presetIndex));
  w.le(uint32_t(count.value_or(int32_t(values.size()))));
  for (float f : values) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    w.le(bits);
  }
  return w.bytes;
}

TEST(StateChunk, LayoutIsExact) {
  ClientHolder client([](TestClient& t) { t.presetsToBuild = threeDistinctPresets; });
  client->presetBank().loadPreset(2);
  client->floatParam(kLevel).setFromHost(0.0);  // minus infinity dB is normalized 0
  const Bytes chunk = writeChunk(*client);
  std::vector<float> values = normalizedValues(*client);
  EXPECT_EQ(chunk, chunkOf(0, 2, values));
  // The header is spelled out byte by byte because the comparison above builds its expectation
  // with le, and a mistake there could hide. 0x20800 with the low byte first is 00 08 02 00.
  const Bytes head(chunk.begin(), chunk.begin() + 24);
  EXPECT_EQ(head, (Bytes{0x0B, 0x20, 0xBA, 0x92, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x08, 0x02, 0x00, 2, 0, 0, 0,
                         kTestParamCount, 0, 0, 0}));
}

TEST(StateChunk, FortyFourParametersMakeTwoHundredBytes) {
  ClientHolder client([](TestClient& t) { t.extraParameters = 44 - kTestParamCount; });
  const Bytes chunk = writeChunk(*client);
  // 24 bytes before the values plus 44 * 4 = 176 make 200. The count at byte 20 is 44, or 0x2C.
  EXPECT_EQ(chunk.size(), 200u);
  EXPECT_EQ(chunk[20], 0x2C);
}

TEST(StateChunk, RoundTripIsBitExact) {
  ClientHolder source([](TestClient& t) { t.presetsToBuild = threeDistinctPresets; });
  source->presetBank().loadPreset(1);
  // Values such as 3.3 are rounded when their normalized form is written as a float. Loading that
  // float and saving again must give the same bytes, with no further drift.
  source->floatParam(kFreq).setFromGUI(3.3);
  source->floatParam(kLevel).setFromGUI(-7.77);
  source->switchParam().setFromGUI(false);
  source->mode().setFromGUI(1);
  const Bytes chunk = writeChunk(*source);

  // The target needs at least two presets, because a chunk whose index lies outside the bank is
  // rejected.
  ClientHolder target([](TestClient& t) { t.presetsToBuild = threeDistinctPresets; });
  loadChunk(*target, chunk);
  EXPECT_EQ(target->presetBank().currentIndex(), 1);
  EXPECT_EQ(normalizedValues(*target), normalizedValues(*source));
  EXPECT_EQ(writeChunk(*target), chunk);
}

TEST(StateChunk, RejectedChunksChangeNothing) {
  const std::vector<float> ones(kTestParamCount, 1.0f);
  Bytes wrongMagic = chunkOf(0, 1, ones);
  wrongMagic[3] = 0x93;
  // Rows cut from this chunk end at 15, 16 and 19 bytes: inside the header, right behind it, and
  // one byte short of a whole preset index.
  const Bytes full = chunkOf(0, 1, ones);
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"wrong magic", wrongMagic},
      {"version 1", chunkOf(1, 1, ones)},
      {"empty", {}},
      {"shorter than the header", Bytes(full.begin(), full.begin() + 15)},
      {"header only", Bytes(full.begin(), full.begin() + 16)},
      {"cut inside the preset index", Bytes(full.begin(), full.begin() + 19)},
      {"preset index -1", chunkOf(0, -1, ones)},
      {"preset index equal to the count", chunkOf(0, 3, ones)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new client for each row, so that a chunk which did change something cannot affect the rows
    // after it. Index 1 and values of 1.0 differ from the starting state, so even a partial load
    // would show.
    ClientHolder client([](TestClient& t) { t.presetsToBuild = threeDistinctPresets; });
    const std::vector<float> before = normalizedValues(*client);
    loadChunk(*client, c.bytes);
    EXPECT_EQ(client->presetBank().currentIndex(), 0);
    EXPECT_EQ(normalizedValues(*client), before);
  }
}

TEST(StateChunk, HeaderCheckReportsVersionOrFailure) {
  const Bytes negative = chunkOf(-1, 0, {});
  ByteReader accepted(negative.data(), negative.size());
  // The return value alone does not tell the outcome: here -1 is the version that was read, below
  // it reports a failure. The caller has to ask failed().
  EXPECT_EQ(checkStateChunkHeader(accepted), -1);
  EXPECT_FALSE(accepted.failed());
  // An accepted header uses up 16 bytes and leaves the reader at the preset index.
  EXPECT_EQ(accepted.remaining(), negative.size() - 16);
  const Bytes positive = chunkOf(2, 0, {});
  ByteReader refused(positive.data(), positive.size());
  EXPECT_EQ(checkStateChunkHeader(refused), -1);
  EXPECT_TRUE(refused.failed());
}

TEST(StateChunk, PartialChunksApplyWhatTheyHold) {
  const std::vector<float> ones(kTestParamCount, 1.0f);
  struct Case {
    const char* what;
    Bytes bytes;
    size_t applied;  // parameters 0..applied-1 become 1.0, the rest keep their defaults
  };
  const Bytes full = chunkOf(0, 2, ones);
  std::vector<float> more(kTestParamCount + 3, 1.0f);
  // The cut after 24 + 3 * 4 + 2 bytes ends in the middle of the fourth value, which must be
  // dropped and not applied from half its bytes. The cut at 22 leaves two of the four bytes of the
  // count, which then has to act as 0.
  const Case cases[] = {
      {"version -1 accepted", chunkOf(-1, 2, ones), kTestParamCount},
      {"cut after 3 values", Bytes(full.begin(), full.begin() + 24 + 3 * 4 + 2), 3},
      {"count cut short", Bytes(full.begin(), full.begin() + 22), 0},
      {"5 values", chunkOf(0, 2, std::vector<float>(5, 1.0f)), 5},
      {"more values than parameters", chunkOf(0, 2, more), kTestParamCount},
      {"count 0", chunkOf(0, 2, ones, 0), 0},
      {"negative count", chunkOf(0, 2, ones, -4), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClientHolder client([](TestClient& t) { t.presetsToBuild = threeDistinctPresets; });
    loadChunk(*client, c.bytes);
    EXPECT_EQ(client->presetBank().currentIndex(), 2);  // set before the values are read
    // Parameters without a value in the chunk must stand at their own defaults, not at the values
    // held by preset 2, although that preset is now current.
    for (size_t i = 0; i < client->parameterCount(); ++i) {
      const Parameter& p = *client->parameter(i);
      EXPECT_EQ(p.getNormalized(), i < c.applied ? 1.0 : p.getNormalizedDefault()) << i;
    }
  }
}

TEST(StateChunk, NonFiniteAndOutOfRangeValuesStayWithinRange) {
  ClientHolder client;
  std::vector<float> values = {NAN, INFINITY, -INFINITY, 7.0f, -3.0f, NAN, 0.5f, -0.0f};
  // The checks below go by position, so the list must have one value for each parameter.
  ASSERT_EQ(values.size(), size_t(kTestParamCount));
  const std::vector<float> before = normalizedValues(*client);
  loadChunk(*client, chunkOf(0, 0, values));
  const std::vector<float> after = normalizedValues(*client);
  EXPECT_EQ(after[0], before[0]);  // NaN keeps the value
  EXPECT_EQ(after[1], 1.0f);
  EXPECT_EQ(after[2], 0.0f);
  EXPECT_EQ(after[3], 1.0f);
  EXPECT_EQ(after[4], 0.0f);
  EXPECT_EQ(after[5], before[5]);
  EXPECT_NEAR(after[6], 0.5f, 1e-6);
  EXPECT_EQ(after[7], 0.0f);
  EXPECT_EQ(client->floatParam(kLogEx).value(), client->floatParam(kLogEx).defaultValue());
  // 0.5 is exact as a float, so the value that comes out of the chunk can be compared without a
  // tolerance.
  EXPECT_EQ(client->floatParam(kLevel).value(), client->floatParam(kLevel).fromNormalized(0.5));
}

TEST(StateChunk, AParameterBeingEditedKeepsItsValue) {
  ClientHolder client;
  client->floatParam(kFar).beginParamEdit();
  loadChunk(*client, chunkOf(0, 0, std::vector<float>(kTestParamCount, 1.0f)));
  // Closed before the check, so the test also shows that the end of the gesture does not bring in
  // the value that was dropped. Applied, the 1.0 would have put kFar at 6; kFreq, which nobody was
  // editing, does move to its maximum of 10.
  client->floatParam(kFar).endParamEdit();
  EXPECT_EQ(client->floatParam(kFar).value(), 0.0);
  EXPECT_NEAR(client->floatParam(kFreq).value(), 10.0, 1e-9);
}

}  // namespace
}  // namespace vexel::client::testing
