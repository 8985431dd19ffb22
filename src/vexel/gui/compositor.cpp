/*
 * Runs a list of owned passes over the tiles of an image. compositeTile gathers the maps into one
 * context of pointers, and the thread pool then runs each tile through the enabled passes in list
 * order. The context holds addresses only, so the maps must outlive the call.
 */
#include "vexel/gui/compositor.h"

#include "vexel/core/object.h"

namespace vexel::gui {

MultipassCompositor::~MultipassCompositor() {
  for (size_t i = 0; i < passes.size(); ++i) destroyObject(passes[i]);
  passes.release();
}

void MultipassCompositor::addPass(CompositorPass* pass) { passes.push(pass); }

void MultipassCompositor::resizeBuffers(int32_t width, int32_t height, int32_t maxTileWidth, int32_t maxTileHeight) {
  // Disabled passes are told as well, so one that is enabled later already knows the current
  // sizes.
  for (size_t i = 0; i < passes.size(); ++i) passes[i]->resized(width, height, maxTileWidth, maxTileHeight);
}

CompositorPassContext MultipassCompositor::baseContext(const ImageRef<RGBA8>& finalImage,
                                                       const Mipmap<RGBA8>& diffuse,
                                                       const Mipmap<RGBA8>& material, const Mipmap<L16>& depth) {
  CompositorPassContext context;
  context.finalImage = &finalImage;
  context.diffuse = &diffuse;
  context.material = &material;
  context.depth = &depth;
  return context;
}

void MultipassCompositor::compositeTile(const ImageRef<RGBA8>& finalImage, int32_t tileCount, const IntRect* tiles,
                                        const Mipmap<RGBA8>& diffuse, const Mipmap<RGBA8>& material,
                                        const Mipmap<L16>& depth, void* /*userData*/) {
  runTiles(tileCount, tiles, baseContext(finalImage, diffuse, material, depth));
}

void MultipassCompositor::runTiles(int32_t tileCount, const IntRect* tiles,
                                   const CompositorPassContext& context) const {
  auto task = [&](int32_t t, int32_t worker) { runTile(worker, tiles[t], context); };
  pool_.parallelFor(tileCount, task);
}

void MultipassCompositor::runTile(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const {
  // Order holds only within a tile. Other tiles may be at an earlier or later pass, so a pass
  // cannot count on its neighbours' results.
  for (size_t i = 0; i < passes.size(); ++i)
    if (passes[i]->enabled) passes[i]->render(worker, tile, context);
}

}  // namespace vexel::gui
