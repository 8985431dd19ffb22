/*
 * Tells the host what the plug-in is and builds its channel layouts, parameters and presets. While
 * building the parameters it also sorts the processed ones by kind into readers_, which
 * readParameters walks at each chunk to fill the snapshot. The reader counts carry on from their
 * current values, so buildParameters has to run just once per client.
 */
#include "halverd/main.h"

#include "halverd/factory_bank.h"
#include "halverd/version.h"
#include "vexel/client/preset.h"

namespace halverd {

using vexel::Vec;
using namespace vexel::client;

namespace {

constexpr PluginInfo kInfo = {
    makeText("Tolvar Audio"),
    {'T', 'o', 'l', 'v'},
    makeText("support@tolvar.audio"),
    makeText("Halverd 2"),
    makeText("https://tolvar.audio/halverd"),
    {'@', 's', '2', '2'},
    {kVersionMajor, kVersionMinor, kVersionPatch},
    1,  // hasGUI
    0,  // isSynth
    0,  // receivesMIDI
    0,  // sendsMIDI
    5,  // category
    {makeText("audio.tolvar.halverd"), makeText("audio.tolvar.halverd.vst3"), makeText("audio.tolvar.halverd.au"),
     makeText("audio.tolvar.halverd.aax"), makeText("audio.tolvar.halverd.clap")},
};

}  // namespace

HalverdClient::HalverdClient() = default;

HalverdClient::~HalverdClient() { freeBuffers(); }

PluginInfo HalverdClient::buildInfo() { return kInfo; }

// Mono or stereo in, with two outputs either way: processAudio writes outputs[0] and outputs[1]
// untested and feeds a lone input to both sides.
Vec<LegalIO> HalverdClient::buildLegalIO() {
  Vec<LegalIO> layouts;
  layouts.push({1, 2});
  layouts.push({2, 2});
  return layouts;
}

Vec<Parameter*> HalverdClient::buildParameters() {
  Vec<Parameter*> p = buildHalverdParameters();
  ParameterReaders& r = readers_;
  for (int32_t k = 0; k < kProcessedParamCount; ++k) {
    // Position k doubles as the snapshot slot, so the list must be in index order.
    Parameter* q = p[size_t(k)];
    switch (q->kind()) {
      case ParameterKind::Bool:
        r.bools[r.boolCount++] = {k, q->asBool()};
        break;
      case ParameterKind::Integer:
      case ParameterKind::Enum:
        r.integers[r.integerCount++] = {k, q->asInteger()};
        break;
      case ParameterKind::Float: {
        const FloatParameter* f = q->asFloat();
        // readParameters clamps with a max and then a min, which needs ordered limits. The negated
        // test also catches a NaN limit.
        if (!(f->minimum() <= f->maximum())) vexel::fatalTrap("a float parameter's limits are out of order");
        // With floatCount at 4, the fifth float opens pair 2 and fills lanes 0 and 1; the sixth
        // then overwrites lane 1 alone.
        FloatPair& pair = r.floatPairs[r.floatCount / 2];
        // Both lanes at the first of a pair, so that an odd last one fills its pair.
        for (int32_t lane = r.floatCount % 2; lane < 2; ++lane) {
          pair.parameter[lane] = f;
          pair.minimum[lane] = f->minimum();
          pair.maximum[lane] = f->maximum();
          pair.fallback[lane] = f->defaultValue();
          pair.index[lane] = k;
        }
        ++r.floatCount;
        break;
      }
    }
  }
  return p;
}

Vec<Preset*> HalverdClient::buildPresets() {
  Vec<Preset*> presets;
  // The reader works on its own copy, so the embedded bank stays read-only.
  Vec<uint8_t> copy;
  copy.resize(kFactoryBankSize);
  memcpy(copy.data(), kFactoryBank, kFactoryBankSize);
  if (!readPresetBankFXB(copy.data(), copy.size(), *this, kFactoryPresetCount, presets))
    vexel::fatalTrap("the embedded preset bank is unreadable");
  return presets;
}

int32_t HalverdClient::latencySamples(double) { return PsyPan::kLatencySamples; }
float HalverdClient::tailSizeInSeconds() { return 60.0f; }
int32_t HalverdClient::maxFramesInProcess() { return 128; }

}  // namespace halverd
