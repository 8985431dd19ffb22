#include "vexel/gui/legacypbr.h"

#include <cstdlib>
#include <cstring>

#include "vexel/core/object.h"

namespace vexel::gui {

namespace {

template <typename P>
WorkerBuffers<P> createWorkerBuffers(int32_t count) {
  WorkerBuffers<P> buffers;
  buffers.count = count;
  buffers.images = static_cast<OwnedImage<P>**>(callocOrDie(size_t(count > 0 ? count : 1), sizeof(OwnedImage<P>*)));
  for (int32_t i = 0; i < count; ++i) buffers.images[i] = createObject<OwnedImage<P>>();
  return buffers;
}

template <typename P>
void destroyWorkerBuffers(WorkerBuffers<P>& buffers) {
  for (int32_t i = 0; i < buffers.count; ++i) destroyObject(buffers.images[i]);
  std::free(buffers.images);
  buffers = {};
}

}  // namespace

PBRCompositor::PBRCompositor(ThreadPool& pool) : MultipassCompositor(pool) {
  const int32_t workers = pool.numThreads();
  normalBuffers = createWorkerBuffers<RGBf>(workers);
  accumulators = createWorkerBuffers<RGBAf>(workers);
  scalarBuffers = createWorkerBuffers<Lf>(workers);
  addPass(createObject<PassComputeNormal>(workers));
  addPass(createObject<PassAmbientOcclusion>(workers));
  addPass(createObject<PassObliqueShadowLight>(workers));
  addPass(createObject<PassDirectionalLight>(workers));
  addPass(createObject<PassSpecularLight>(workers));
  addPass(createObject<PassSkyboxReflections>(workers));
  addPass(createObject<PassEmissiveContribution>(workers));
  addPass(createObject<PassClampAndConvertTo8bit>(workers));
}

PBRCompositor::~PBRCompositor() {
  destroyWorkerBuffers(normalBuffers);
  destroyWorkerBuffers(accumulators);
  destroyWorkerBuffers(scalarBuffers);
}

void PBRCompositor::resizeBuffers(int32_t width, int32_t height, int32_t maxTileWidth, int32_t maxTileHeight) {
  MultipassCompositor::resizeBuffers(width, height, maxTileWidth, maxTileHeight);
  for (int32_t i = 0; i < normalBuffers.count; ++i) {
    normalBuffers[i].setSize(maxTileWidth, maxTileHeight);
    accumulators[i].setSize(maxTileWidth, maxTileHeight, 0, 0, 16);  // rows for four-float vectors
    scalarBuffers[i].setSize(maxTileWidth, maxTileHeight);
  }
}

void PBRCompositor::compositeTile(const ImageRef<RGBA8>& finalImage, int32_t tileCount, const IntRect* tiles,
                                  const Mipmap<RGBA8>& diffuse, const Mipmap<RGBA8>& material,
                                  const Mipmap<L16>& depth, void* /*userData*/) {
  CompositorPassContext context = baseContext(finalImage, diffuse, material, depth);
  context.normalBuffers = normalBuffers;
  context.accumulators = accumulators;
  context.scalarBuffers = scalarBuffers;
  runTiles(tileCount, tiles, context);
}

void PBRCompositor::runTile(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const {
  if (!tile.empty()) {
    OwnedImage<RGBAf>& acc = context.accumulators[worker];
    for (int32_t y = 0; y < tile.height(); ++y) std::memset(acc.row(y), 0, size_t(tile.width()) * sizeof(RGBAf));
  }
  MultipassCompositor::runTile(worker, tile, context);
}

void PBRCompositor::setLight1Color(Vec3 color) { passAt<PassObliqueShadowLight>(kObliqueShadowLight).color = color; }
void PBRCompositor::setLight2Direction(Vec3 direction) {
  passAt<PassDirectionalLight>(kDirectionalLight).direction = direction;
}
void PBRCompositor::setLight2Color(Vec3 color) { passAt<PassDirectionalLight>(kDirectionalLight).color = color; }
void PBRCompositor::setLight3Direction(Vec3 direction) {
  passAt<PassSpecularLight>(kSpecularLight).direction = direction;
}
void PBRCompositor::setLight3Color(Vec3 color) { passAt<PassSpecularLight>(kSpecularLight).color = color; }
void PBRCompositor::setSkyboxAmount(float amount) {
  passAt<PassSkyboxReflections>(kSkyboxReflections).amount = amount;
}
void PBRCompositor::setAmbientOcclusionAmount(float amount) {
  passAt<PassAmbientOcclusion>(kAmbientOcclusion).amount = amount;
}
void PBRCompositor::setClampThreshold(float threshold) {
  passAt<PassClampAndConvertTo8bit>(kClampAndConvertTo8bit).threshold = threshold;
}
void PBRCompositor::setClampSpread(float spread) {
  passAt<PassClampAndConvertTo8bit>(kClampAndConvertTo8bit).spread = spread;
}

}  // namespace vexel::gui
