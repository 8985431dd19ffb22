#pragma once
// Lights the editor's maps into the final image tile by tile: every tile runs through an
// ordered list of passes on a worker of the thread pool.
#include <cstdint>

#include "vexel/core/thread.h"
#include "vexel/core/vec.h"
#include "vexel/graphics/image.h"
#include "vexel/graphics/mipmap.h"
#include "vexel/graphics/rect.h"

namespace vexel::gui {

using graphics::ImageRef;
using graphics::IntRect;
using graphics::L16;
using graphics::Lf;
using graphics::Mipmap;
using graphics::OwnedImage;
using graphics::RGBA8;
using graphics::RGBAf;
using graphics::RGBf;

// One (count, pointer) array of per-worker buffers.
template <typename P>
struct WorkerBuffers {
  int32_t count = 0;
  OwnedImage<P>** images = nullptr;
  OwnedImage<P>& operator[](int32_t worker) const { return *images[worker]; }
};

// What every tile of one compositeTile call reads; shared read-only by all tiles.
struct CompositorPassContext {
  const ImageRef<RGBA8>* finalImage = nullptr;
  const Mipmap<RGBA8>* diffuse = nullptr;
  const Mipmap<RGBA8>* material = nullptr;
  const Mipmap<L16>* depth = nullptr;
  // Filled by the PBR compositor only.
  WorkerBuffers<RGBf> normalBuffers;
  WorkerBuffers<RGBAf> accumulators;
  WorkerBuffers<Lf> scalarBuffers;
};

class ICompositor {
 public:
  virtual ~ICompositor() = default;
  // Image size and the largest tile that compositeTile will be given.
  virtual void resizeBuffers(int32_t width, int32_t height, int32_t maxTileWidth, int32_t maxTileHeight) = 0;
  // Lights every tile into finalImage and returns when all are done. userData is not
  // passed on to the passes.
  virtual void compositeTile(const ImageRef<RGBA8>& finalImage, int32_t tileCount, const IntRect* tiles,
                             const Mipmap<RGBA8>& diffuse, const Mipmap<RGBA8>& material, const Mipmap<L16>& depth,
                             void* userData) = 0;
};

// A pass reads the maps and its worker's buffers and writes only inside its tile, which is
// given in final-image coordinates; tile buffers are addressed at (x - x0, y - y0).
class CompositorPass {
 public:
  explicit CompositorPass(int32_t workers) : workerCount(workers) {}
  virtual ~CompositorPass() = default;
  CompositorPass(const CompositorPass&) = delete;
  CompositorPass& operator=(const CompositorPass&) = delete;

  virtual const char* name() const = 0;
  virtual void resized(int32_t /*width*/, int32_t /*height*/, int32_t /*maxTileWidth*/,
                       int32_t /*maxTileHeight*/) {}
  virtual void render(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const = 0;

  int32_t workerCount;
  bool enabled = true;
};

class MultipassCompositor : public ICompositor {
 public:
  explicit MultipassCompositor(ThreadPool& pool) : pool_(pool) {}
  ~MultipassCompositor() override;
  MultipassCompositor(const MultipassCompositor&) = delete;
  MultipassCompositor& operator=(const MultipassCompositor&) = delete;

  // The compositor owns the pass from then on.
  virtual void addPass(CompositorPass* pass);
  void resizeBuffers(int32_t width, int32_t height, int32_t maxTileWidth, int32_t maxTileHeight) override;
  void compositeTile(const ImageRef<RGBA8>& finalImage, int32_t tileCount, const IntRect* tiles,
                     const Mipmap<RGBA8>& diffuse, const Mipmap<RGBA8>& material, const Mipmap<L16>& depth,
                     void* userData) override;
  virtual ThreadPool& threadPool() const { return pool_; }

  int32_t passCount() const { return int32_t(passes.size()); }
  CompositorPass& pass(int32_t i) const { return *passes[size_t(i)]; }

 protected:
  // The context every tile of a call shares, without per-worker buffers.
  static CompositorPassContext baseContext(const ImageRef<RGBA8>& finalImage, const Mipmap<RGBA8>& diffuse,
                                           const Mipmap<RGBA8>& material, const Mipmap<L16>& depth);
  // Spreads the tiles over the pool, each task calling runTile.
  void runTiles(int32_t tileCount, const IntRect* tiles, const CompositorPassContext& context) const;
  // Every enabled pass in list order.
  virtual void runTile(int32_t worker, const IntRect& tile, const CompositorPassContext& context) const;

 private:
  ThreadPool& pool_;

 public:
  Vec<CompositorPass*> passes;  // owned, in execution order
};

class SimpleRawCompositor : public MultipassCompositor {
 public:
  using MultipassCompositor::MultipassCompositor;
};

}  // namespace vexel::gui
