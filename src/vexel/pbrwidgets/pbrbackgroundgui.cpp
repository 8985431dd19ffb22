/*
 * Fills the window's diffuse, material and depth maps from decoded background images. The
 * full-size maps are loaded once and kept; drawPBR scales them to the window when its size changes
 * and otherwise copies the requested areas from the scaled versions. Loading and scaling are each
 * split into three tasks, one per map, and a task writes no map but its own, so the three can run
 * at the same time. Full-size maps must be loaded before the first drawing, which the constructor
 * sees to.
 */
#include "vexel/pbrwidgets/pbrbackgroundgui.h"

#include <cstring>

#include "tinct/image.h"
#include "vexel/core/alloc.h"
#include "vexel/core/object.h"
#include "vexel/graphics/resize.h"
#include "vexel/gui/legacypbr.h"

namespace vexel::pbrwidgets {
namespace {

namespace ResizeDataType = graphics::ResizeDataType;
namespace ResizeEdge = graphics::ResizeEdge;
namespace ResizeFilter = graphics::ResizeFilter;
namespace ResizeLayout = graphics::ResizeLayout;

// loadBuiltInRGBA reinterprets the decoded bytes as RGBA8, so eight-bit channels with an alpha
// have to be requested.
constexpr uint32_t kRGBAFlags = tinct::LoadFlags::rgb | tinct::LoadFlags::alpha | tinct::LoadFlags::eightBit |
                                tinct::LoadFlags::straightAlpha | tinct::LayoutConstraints::topDown |
                                tinct::LayoutConstraints::gapless;
// Stops the build if a change in the library's flag values alters the combined request.
static_assert(kRGBAFlags == 0x21A0C00);

// Rows are copied when the sizes agree, resampled otherwise.
template <typename P>
void resizeInto(const OwnedImage<P>& source, OwnedImage<P>& target, int32_t layout, int32_t dataType,
                int32_t filter) {
  // The target must already have its final size, since that size decides between copying and
  // resampling. Copying goes row by row because the pitches may differ.
  if (source.width == target.width && source.height == target.height) {
    for (int32_t y = 0; y < target.height; ++y)
      std::memcpy(target.row(y), source.row(y), size_t(target.width) * sizeof(P));
    return;
  }
  if (!graphics::resizeImage(source.pixels, source.width, source.height, source.pitch, target.pixels, target.width,
                             target.height, target.pitch, layout, dataType, ResizeEdge::clamp, filter))
    fatalTrap("background map resize refused");
}

template <typename P>
void copyAreas(const OwnedImage<P>& source, const ImageRef<P>& target, int32_t count, const IntRect* areas) {
  for (int32_t i = 0; i < count; ++i) {
    const IntRect& r = areas[i];
    if (r.y1 <= r.y0) continue;
    // Areas are used without clipping, so they must lie within both images. An area with no width
    // copies zero bytes, which avoids a negative width turning into a huge size_t.
    const size_t bytes = r.x1 > r.x0 ? size_t(r.x1 - r.x0) * sizeof(P) : 0;
    for (int32_t y = r.y0; y < r.y1; ++y) std::memcpy(target.row(y) + r.x0, source.row(y) + r.x0, bytes);
  }
}

}  // namespace

OwnedImage<RGBA8>* loadBuiltInRGBA(ImageData data) {
  tinct::TinctImage decoded;
  // Failure ends here and not in a null result, so callers use the image unchecked.
  if (!decoded.loadFromMemory(data.length, data.bytes, kRGBAFlags)) fatalTrap("built-in image does not decode");
  auto* image = createObject<OwnedImage<RGBA8>>();
  image->width = decoded.width;
  image->height = decoded.height;
  // The pixels are not copied: the new image points at the decoder's buffer and takes its pitch
  // and allocation along with it.
  image->pixels = reinterpret_cast<RGBA8*>(decoded.data);
  image->pitch = decoded.pitch;
  image->allocation = decoded.allocation;
  return image;
}

PBRBackgroundGUI::PBRBackgroundGUI(const gui::SizeConstraints& constraints, const BackgroundMaps& maps)
    : GUIGraphics(constraints, gui::ElementFlags::pbr | gui::ElementFlags::animated | gui::ElementFlags::pbrAlone) {
  loadBackgroundMaps(maps.baseColor, maps.emissive, maps.material, maps.depth, nullptr);
  loadSkybox(maps.skybox);
}

PBRBackgroundGUI::~PBRBackgroundGUI() { releaseFullSizeMaps(); }

// Each pointer is cleared after its map is destroyed, so running this again before a reload does
// not destroy a map twice.
void PBRBackgroundGUI::releaseFullSizeMaps() {
  destroyObject(fullDiffuse_);
  fullDiffuse_ = nullptr;
  destroyObject(fullDepth_);
  fullDepth_ = nullptr;
  destroyObject(fullMaterial_);
  fullMaterial_ = nullptr;
}

void PBRBackgroundGUI::loadMap(int32_t task, ImageData baseColor, ImageData emissive, ImageData material,
                               ImageData depth) {
  switch (task) {
    case 0:
      // Emission travels in the alpha of the diffuse map; without an emissive image the alpha is
      // filled with 0, so nothing glows.
      fullDiffuse_ = emissive.bytes ? graphics::loadImageSeparateAlpha(baseColor, emissive)
                                    : graphics::loadImageFillAlpha(baseColor, 0);
      break;
    case 1:
      fullMaterial_ = loadBuiltInRGBA(material);
      break;
    case 2:
      fullDepth_ = graphics::loadDepthImage(depth);
      break;
    default:
      break;
  }
}

void PBRBackgroundGUI::loadBackgroundMaps(ImageData baseColor, ImageData emissive, ImageData material,
                                          ImageData depth, ThreadPool* pool) {
  releaseFullSizeMaps();
  // Without a pool the same three tasks run in turn on the calling thread, as they do from the
  // constructor.
  if (!pool) {
    for (int32_t task = 0; task < 3; ++task) loadMap(task, baseColor, emissive, material, depth);
    return;
  }
  // The task refers to this call's arguments, so parallelFor must finish all three before it
  // returns.
  auto task = [&](int32_t t, int32_t) { loadMap(t, baseColor, emissive, material, depth); };
  pool->parallelFor(3, task);
}

void PBRBackgroundGUI::loadSkybox(ImageData jpeg) {
  auto* compositor = dynamic_cast<gui::MultipassCompositor*>(&this->compositor());
  // With another kind of compositor there is no skybox to set, and the image is not even decoded.
  if (!compositor) return;
  for (int32_t i = 0; i < compositor->passCount(); ++i) {
    auto* pass = dynamic_cast<gui::PassSkyboxReflections*>(&compositor->pass(i));
    // Decoded anew for each matching pass, so no two passes are given the same image.
    if (pass) pass->setSkybox(loadBuiltInRGBA(jpeg));
  }
}

void PBRBackgroundGUI::resizeBackgroundMaps(int32_t task, int32_t) {
  switch (task) {
    case 0:
      resizeInto(*fullDiffuse_, resizedDiffuse_, ResizeLayout::fourChannel, ResizeDataType::uint8,
                 ResizeFilter::mks2013Blend);
      break;
    case 1:
      // Material bytes are resampled as sRGB, while the diffuse map is treated as plain eight-bit
      // data and depth as a single 16-bit channel.
      resizeInto(*fullMaterial_, resizedMaterial_, ResizeLayout::rgba, ResizeDataType::uint8Srgb,
                 ResizeFilter::defaultChoice);
      break;
    case 2:
      resizeInto(*fullDepth_, resizedDepth_, ResizeLayout::oneChannel, ResizeDataType::uint16, ResizeFilter::mks2021);
      break;
    default:
      break;
  }
}

void PBRBackgroundGUI::drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                               const ImageRef<RGBA8>& material, int32_t areaCount, const IntRect* areas) {
  const int32_t w = width(), h = height();
  // The diffuse size stands for all three maps, as they are resized together here. The sizes are
  // set before the tasks start because resizeInto reads them, and the copies below need the
  // finished results.
  if (resizedDiffuse_.width != w || resizedDiffuse_.height != h) {
    resizedDiffuse_.setSize(w, h);
    resizedMaterial_.setSize(w, h);
    resizedDepth_.setSize(w, h);
    auto task = [this](int32_t t, int32_t worker) { resizeBackgroundMaps(t, worker); };
    uiContext().getThreadPool().parallelFor(3, task);
  }
  copyAreas(resizedDiffuse_, diffuse, areaCount, areas);
  copyAreas(resizedDepth_, depth, areaCount, areas);
  copyAreas(resizedMaterial_, material, areaCount, areas);
}

}  // namespace vexel::pbrwidgets
