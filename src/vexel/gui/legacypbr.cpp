/*
 * Lights the changed tiles of the UI by running a fixed chain of passes over the diffuse, material
 * and depth maps. The constructor registers the passes and gives each pool worker its own scratch
 * buffers, which resizeBuffers must size before the first tile is lit. compositeTile checks the
 * maps, works out the area they all cover and hands the tiles to the base class; runTile then
 * clips each tile and clears the worker's accumulator before the passes run. The setters write
 * parameters directly into the registered passes.
 */
#include "vexel/gui/legacypbr.h"

#include <cstdlib>
#include <cstring>

#include "vexel/core/object.h"

namespace vexel::gui {

namespace {

// At least one table entry is allocated even for a count of 0, since calloc may return null for an
// empty request and that would look like a failed allocation.
template <typename P>
WorkerBuffers<P> createWorkerBuffers(int32_t count) {
  WorkerBuffers<P> buffers;
  buffers.count = count;
  buffers.images = static_cast<OwnedImage<P>**>(callocOrDie(size_t(count > 0 ? count : 1), sizeof(OwnedImage<P>*)));
  for (int32_t i = 0; i < count; ++i) buffers.images[i] = createObject<OwnedImage<P>>();
  return buffers;
}

// Mirrors createWorkerBuffers: the images are destroyed before the table that points to them is
// freed, and the reset leaves no pointer to released memory.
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
  // The setters below fetch passes by index and concrete type, so the order of these calls has to
  // agree with the index constants; a pass inserted or moved here needs them changed too.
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

// Worker buffers follow the largest tile and not the UI, so with tiles of 64 x 64 their size stays
// the same however large the UI grows.
void PBRCompositor::resizeBuffers(int32_t width, int32_t height, int32_t maxTileWidth, int32_t maxTileHeight) {
  MultipassCompositor::resizeBuffers(width, height, maxTileWidth, maxTileHeight);
  sizedArea_ = {0, 0, width, height};
  for (int32_t i = 0; i < normalBuffers.count; ++i) {
    normalBuffers[i].setSize(maxTileWidth, maxTileHeight);
    accumulators[i].setSize(maxTileWidth, maxTileHeight, 0, 0, 16);  // rows for four-float vectors
    scalarBuffers[i].setSize(maxTileWidth, maxTileHeight);
  }
}

void PBRCompositor::compositeTile(const ImageRef<RGBA8>& finalImage, int32_t tileCount, const IntRect* tiles,
                                  const Mipmap<RGBA8>& diffuse, const Mipmap<RGBA8>& material,
                                  const Mipmap<L16>& depth, void* /*userData*/) {
  // Level 0 is read below, so a map without levels ends the call with the image untouched.
  if (tileCount <= 0 || diffuse.levelCount() == 0 || material.levelCount() == 0 || depth.levelCount() == 0) return;
  // The surface passes read one sample around every depth pixel and four at a time.
  const OwnedImage<L16>& depth0 = depth.level(0);
  if (depth0.border < 1 || depth0.trailingSamples < 2) fatalTrap("depth map without its border samples");
  // Tiles are clipped to what every map, the image and the per-row buffers cover.
  lightable_ = sizedArea_.intersected({0, 0, finalImage.width, finalImage.height})
                   .intersected({0, 0, diffuse.level(0).width, diffuse.level(0).height})
                   .intersected({0, 0, material.level(0).width, material.level(0).height})
                   .intersected({0, 0, depth0.width, depth0.height});
  CompositorPassContext context = baseContext(finalImage, diffuse, material, depth);
  context.normalBuffers = normalBuffers;
  context.accumulators = accumulators;
  context.scalarBuffers = scalarBuffers;
  runTiles(tileCount, tiles, context);
}

void PBRCompositor::runTile(int32_t worker, const IntRect& requested, const CompositorPassContext& context) const {
  if (requested.empty()) return;
  // Example: with 800 x 600 lightable, the tile {768, 576, 832, 640} shrinks to {768, 576, 800,
  // 600}, which is 32 x 24.
  const IntRect tile = requested.intersected(lightable_);
  if (tile.empty()) return;
  OwnedImage<RGBAf>& acc = context.accumulators[worker];
  // Checked after clipping, so a larger request passes as long as its lightable part fits.
  if (tile.width() > acc.width || tile.height() > acc.height) fatalTrap("compositor tile larger than its buffers");
  // The accumulator still holds the worker's previous tile. Only the part this tile uses is
  // cleared, and all-zero bytes are 0.0 in each float.
  for (int32_t y = 0; y < tile.height(); ++y) std::memset(acc.row(y), 0, size_t(tile.width()) * sizeof(RGBAf));
  MultipassCompositor::runTile(worker, tile, context);
}

// The setters neither lock nor mark anything dirty: call them between compositeTile calls, and
// expect areas already lit to keep their look until they are composited again.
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
// Threshold and spread both belong to the pass the constructor adds last.
void PBRCompositor::setClampThreshold(float threshold) {
  passAt<PassClampAndConvertTo8bit>(kClampAndConvertTo8bit).threshold = threshold;
}
void PBRCompositor::setClampSpread(float spread) {
  passAt<PassClampAndConvertTo8bit>(kClampAndConvertTo8bit).spread = spread;
}

}  // namespace vexel::gui
