// The engine through the host entry beside Dragonfly Room Reverb (the LV2 plug-in, through
// lilv) on the same stereo noise at the same rates and host blocks: scripts/bench prints the
// ratios. Dragonfly Room runs only where lilv and the plug-in are installed.
#include <vector>

#include "engine_bench.h"
#include "halverd/factory_bank.h"
#include "halverd/main.h"
#include "vexel/client/preset.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/core/object.h"

#if HALVERD_BENCH_LILV
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstring>
#include <string>
#endif

namespace {

using halverd::HalverdClient;
using namespace vexel::client;

// A stereo host buffer of noise, `frames` long.
struct HostBlock {
  std::vector<float> inL, inR, outL, outR;
  // Both benchmarks take their input from here, so they get the same samples; the noise starts
  // over every 128 frames.
  explicit HostBlock(int32_t frames) : inL(size_t(frames)), inR(size_t(frames)), outL(size_t(frames)), outR(size_t(frames)) {
    engine_bench::StereoChunk source;
    for (int32_t i = 0; i < frames; ++i) {
      inL[size_t(i)] = source.sourceLeft[i % engine_bench::kChunk];
      inR[size_t(i)] = source.sourceRight[i % engine_bench::kChunk];
    }
  }
};

void reportPerFrame(benchmark::State& state, int32_t frames) {
  state.counters["per_frame"] =
      benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: factory preset, sample rate, host block frames.
void BM_EngineFromHost(benchmark::State& state) {
  vexel::FPControl ftz;
  const double rate = double(state.range(1));
  const auto frames = int32_t(state.range(2));
  HalverdClient* c = createClient<HalverdClient>();
  c->presetBank().selectFromHost(int32_t(state.range(0)));
  c->resetFromHost(rate, frames, 2, 2);
  HostBlock b(frames);
  TimeInfo time{120.0, 0, 0};
  for (auto _ : state) {
    const float* ins[2] = {b.inL.data(), b.inR.data()};
    float* outs[2] = {b.outL.data(), b.outR.data()};
    c->processAudioFromHost(2, ins, 2, outs, frames, time, false);
    benchmark::DoNotOptimize(b.outL.data());
  }
  reportPerFrame(state, frames);
  vexel::destroyObject(c);
}

void engineArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"preset", "rate", "frames"});
  for (int rate : {44100, 48000, 96000}) b->Args({0, rate, 128});
  // Starts at 1 because preset 0 already has its 48 kHz, 128-frame case from the loop above.
  for (int preset = 1; preset < halverd::kFactoryPresetCount; ++preset) b->Args({preset, 48000, 128});
  // Small host blocks, the default and the heaviest preset.
  for (int preset : {0, 11})
    for (int frames : {1, 32}) b->Args({preset, 48000, frames});
}
BENCHMARK(BM_EngineFromHost)->Apply(engineArguments);

#if HALVERD_BENCH_LILV

constexpr const char* kRoomUri = "urn:dragonfly:room";

// The URIDs the plug-in asks for, numbered in order of first request.
struct UridMap {
  // An id is the index plus one, so 0, which LV2 reserves for a failed mapping, is not handed out.
  // Asking for A, B, A gives 1, 2, 1. Entries must not be removed or reordered, or ids the plug-in
  // already holds would change meaning.
  std::vector<std::string> uris;
  static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
    auto& uris = static_cast<UridMap*>(handle)->uris;
    for (size_t i = 0; i < uris.size(); ++i)
      if (uris[i] == uri) return LV2_URID(i + 1);
    uris.emplace_back(uri);
    return LV2_URID(uris.size());
  }
};

// The plug-in schedules no work while it only renders audio; a request is refused.
LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle, uint32_t, const void*) { return LV2_WORKER_ERR_UNKNOWN; }

// Arguments: sample rate, host block frames. Every control at its default.
void BM_DragonflyRoom(benchmark::State& state) {
  vexel::FPControl ftz;
  const double rate = double(state.range(0));
  const auto frames = int32_t(state.range(1));
  LilvWorld* world = lilv_world_new();
  // Finds the installed plug-ins. The plugin pointer looked up below belongs to the world and is
  // not freed by itself; the uri node has to be, before the world goes.
  lilv_world_load_all(world);
  LilvNode* uri = lilv_new_uri(world, kRoomUri);
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
  if (!plugin) {
    state.SkipWithError("Dragonfly Room Reverb is not installed");
    lilv_node_free(uri);
    lilv_world_free(world);
    return;
  }

  UridMap urids;
  LV2_URID_Map map{&urids, &UridMap::map};
  LV2_Worker_Schedule worker{nullptr, &scheduleWork};
  // The options below hold pointers to these two locals, so both must live through instantiation
  // and have the types announced: a 32-bit integer for atom Int, a float for atom Float.
  const int32_t blockLength = frames;
  const float sampleRate = float(rate);
  // The entries are evaluated in order, so maxBlockLength gets id 1, Int 2, nominalBlockLength 3,
  // sampleRate 4 and Float 5. The zeroed last entry ends the list, which carries no length.
  const LV2_Options_Option options[] = {
      {LV2_OPTIONS_INSTANCE, 0, UridMap::map(&urids, LV2_BUF_SIZE__maxBlockLength), sizeof blockLength,
       UridMap::map(&urids, LV2_ATOM__Int), &blockLength},
      {LV2_OPTIONS_INSTANCE, 0, UridMap::map(&urids, LV2_BUF_SIZE__nominalBlockLength), sizeof blockLength,
       UridMap::map(&urids, LV2_ATOM__Int), &blockLength},
      {LV2_OPTIONS_INSTANCE, 0, UridMap::map(&urids, LV2_PARAMETERS__sampleRate), sizeof sampleRate,
       UridMap::map(&urids, LV2_ATOM__Float), &sampleRate},
      {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
  const LV2_Feature mapFeature{LV2_URID__map, &map};
  const LV2_Feature workerFeature{LV2_WORKER__schedule, &worker};
  const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
  const LV2_Feature* features[] = {&mapFeature, &workerFeature, &optionsFeature, nullptr};
  LilvInstance* instance = lilv_plugin_instantiate(plugin, rate, features);
  if (!instance) {
    state.SkipWithError("Dragonfly Room Reverb did not instantiate");
    lilv_node_free(uri);
    lilv_world_free(world);
    return;
  }

  HostBlock b(frames);
  const uint32_t portCount = lilv_plugin_get_num_ports(plugin);
  // The defaults land in controls, and the ports are then connected by address: the vector must
  // keep its size from there on, as a reallocation would leave them dangling.
  std::vector<float> controls(portCount, 0.0f), minimum(portCount), maximum(portCount);
  lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), controls.data());
  // Atoms need 64-bit alignment. The input buffer has room for an empty sequence's header and
  // nothing more.
  alignas(8) uint8_t eventsIn[sizeof(LV2_Atom_Sequence)], eventsOut[4096];
  LilvNode* audio = lilv_new_uri(world, LILV_URI_AUDIO_PORT);
  LilvNode* control = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
  LilvNode* input = lilv_new_uri(world, LILV_URI_INPUT_PORT);
  float* audioIns[2] = {b.inL.data(), b.inR.data()};
  float* audioOuts[2] = {b.outL.data(), b.outR.data()};
  int audioIn = 0, audioOut = 0;
  for (uint32_t i = 0; i < portCount; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
    const bool isInput = lilv_port_is_a(plugin, port, input);
    if (lilv_port_is_a(plugin, port, audio)) {
      // The first audio port of a direction gets left, the second right; the mask sends a third
      // back to left instead of past the array.
      lilv_instance_connect_port(instance, i, isInput ? audioIns[audioIn++ & 1] : audioOuts[audioOut++ & 1]);
    } else if (lilv_port_is_a(plugin, port, control)) {
      lilv_instance_connect_port(instance, i, &controls[i]);
    } else {
      // Ports that are neither audio nor control are taken as event ports; those of one direction
      // share a buffer.
      lilv_instance_connect_port(instance, i, isInput ? eventsIn : eventsOut);
    }
  }
  // Looked up once here, because map() compares strings one by one and would add to the time
  // inside the loop.
  const LV2_URID sequence = UridMap::map(&urids, LV2_ATOM__Sequence);
  const LV2_URID chunk = UridMap::map(&urids, LV2_ATOM__Chunk);
  lilv_instance_activate(instance);
  for (auto _ : state) {
    // An empty event sequence in, and the whole buffer offered for events out.
    auto* in = reinterpret_cast<LV2_Atom_Sequence*>(eventsIn);
    in->atom = {sizeof(LV2_Atom_Sequence_Body), sequence};
    in->body = {0, 0};
    // The header is set again on each pass because the plug-in may write its own sequence over it.
    // The size is the room after the atom header: 4096 - 8 = 4088 bytes.
    auto* out = reinterpret_cast<LV2_Atom_Sequence*>(eventsOut);
    out->atom = {uint32_t(sizeof eventsOut - sizeof(LV2_Atom)), chunk};
    lilv_instance_run(instance, uint32_t(frames));
    benchmark::DoNotOptimize(b.outL.data());
  }
  reportPerFrame(state, frames);
  // Undoes the set-up in reverse: the instance stops and is freed first, then the nodes, and last
  // the world they came from.
  lilv_instance_deactivate(instance);
  lilv_instance_free(instance);
  for (LilvNode* n : {audio, control, input, uri}) lilv_node_free(n);
  lilv_world_free(world);
}
// These five pairs of rate and block are also registered for preset 0 of the engine, so each has a
// partner to compare with.
BENCHMARK(BM_DragonflyRoom)
    ->ArgNames({"rate", "frames"})
    ->Args({44100, 128})
    ->Args({48000, 128})
    ->Args({96000, 128})
    ->Args({48000, 1})
    ->Args({48000, 32});

#endif

}  // namespace
