/*
 * Times the painting and feeding of two displays without an editor window around them. A scene
 * builds both on a test root against a fresh client, gives the panorama one reading and fills two
 * sample buffers, all outside the timed loops. Two benchmarks paint into an in-memory picture at
 * 75, 100 and 250 percent of the design size, one of them with a push and an animation step before
 * each paint. The third only pushes data and paints nothing.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "halverd/displays_testkit.h"
#include "halverd/lcg.h"
#include "vexel/gui/element_testkit.h"

namespace halverd {
namespace {

using vexel::gui::IntRect;

// The displays of an editor drawn at range(0) percent of the design size.
struct Scene {
  explicit Scene(int64_t percent)
      : root(&log, 2000, 2000),
        client(vexel::client::createClient<HalverdClient>()),
        panorama(*vexel::createObject<PanoramaDisplay>(root.context(), floatParam(*client, kPan),
                                                       floatParam(*client, kFar), floatParam(*client, kTiltFilter),
                                                       floatParam(*client, kOutputLevel))),
        phase(*vexel::createObject<PhaseDisplay>(root.context(), 128)) {
    // The casts below cut fractions off: at 75 percent the panorama is 306 by 170 (from 170.25)
    // and the phase display 96 by 96 (from 96.75).
    const float s = float(percent) / 100.0f;
    panorama.setPosition({0, 0, int32_t(408 * s), int32_t(227 * s)});
    phase.setPosition({0, 0, int32_t(128 * s), int32_t(129 * s)});
    client->parameter(kPan)->setFromHost(0.3);
    panorama.pushFeedback(0.4f, -4.0f, 3.0f, 1.2f, 48000.0f);
    panorama.onAnimate(0.015, 0.0);
    uint32_t seed = 1;
    for (float& v : left) v = 0.4f * lcgSigned(seed = lcgStep(seed));
    // Half of left plus fresh noise, so the channels are related without being equal.
    for (size_t i = 0; i < right.size(); ++i) right[i] = 0.5f * left[i] + 0.2f * lcgSigned(seed = lcgStep(seed));
  }
  ~Scene() {
    // The displays leave the parameters' listener lists before the client goes.
    vexel::destroyObject(&phase);
    vexel::destroyObject(&panorama);
    vexel::destroyObject(client);
  }

  // Members are built in this order: the root takes the log's address, and both displays need the
  // root's context, the panorama also the client's parameters. Moving a declaration changes what
  // is ready when the next constructor runs.
  vexel::gui::testkit::EventLog log;
  vexel::gui::testkit::TestRoot root;
  HalverdClient* client;
  PanoramaDisplay& panorama;
  PhaseDisplay& phase;
  std::vector<float> left = std::vector<float>(1024), right = std::vector<float>(1024);
};

void BM_PanoramaDrawRaw(benchmark::State& state) {
  Scene scene(state.range(0));
  Picture image(scene.panorama.width(), scene.panorama.height(), {70, 80, 92, 255});
  const IntRect all{0, 0, image.width, image.height};
  for (auto _ : state) {
    scene.panorama.drawRaw(image.view(), 1, &all);
    benchmark::DoNotOptimize(image.pixels.data());
  }
}
BENCHMARK(BM_PanoramaDrawRaw)->Arg(75)->Arg(100)->Arg(250);

void BM_PhaseFrame(benchmark::State& state) {
  Scene scene(state.range(0));
  Picture image(scene.phase.width(), scene.phase.height(), {232, 226, 212, 255});
  const IntRect all{0, 0, image.width, image.height};
  for (auto _ : state) {
    // One frame's worth: 256 pairs read, faded, plotted and shown.
    scene.phase.pushSamples(scene.left.data(), scene.right.data(), 1024, 48000.0f);
    scene.phase.onAnimate(1.0, 0.0);
    scene.phase.drawRaw(image.view(), 1, &all);
    benchmark::DoNotOptimize(image.pixels.data());
  }
}
BENCHMARK(BM_PhaseFrame)->Arg(75)->Arg(100)->Arg(250);

void BM_FeedOneChunk(benchmark::State& state) {
  Scene scene(100);
  for (auto _ : state) {
    scene.panorama.pushFeedback(0.4f, -4.0f, 3.0f, 1.2f, 48000.0f);
    scene.phase.pushSamples(scene.left.data(), scene.right.data(), 128, 48000.0f);
  }
}
BENCHMARK(BM_FeedOneChunk);

}  // namespace
}  // namespace halverd

BENCHMARK_MAIN();
