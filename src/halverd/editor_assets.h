/*
 * Wraps the embedded artwork and font bytes as size-and-pointer views for the graphics code, and
 * groups five of the pictures as the background's maps.
 */
#pragma once
// The editor's embedded pictures and font (made by tools/make-artwork and the font
// script); the bytes are constant data of the library.
#include <cstddef>

#include "vexel/graphics/image.h"
#include "vexel/pbrwidgets/pbrbackgroundgui.h"

// The arrays are declared without bounds, so sizeof cannot measure them here and each needs its
// size constant below.
extern const unsigned char kEditorBaseColor[], kEditorEmissive[], kEditorMaterial[], kEditorDepth[],
    kEditorSkybox[], kEditorLogo[], kEditorWaveMenu[], kEditorInterfaceFont[];
extern const size_t kEditorBaseColorSize, kEditorEmissiveSize, kEditorMaterialSize, kEditorDepthSize,
    kEditorSkyboxSize, kEditorLogoSize, kEditorWaveMenuSize, kEditorInterfaceFontSize;

namespace halverd::assets {

using vexel::graphics::ImageData;

inline ImageData baseColor() { return {kEditorBaseColorSize, kEditorBaseColor}; }
inline ImageData emissive() { return {kEditorEmissiveSize, kEditorEmissive}; }
inline ImageData material() { return {kEditorMaterialSize, kEditorMaterial}; }
inline ImageData depth() { return {kEditorDepthSize, kEditorDepth}; }
inline ImageData skybox() { return {kEditorSkyboxSize, kEditorSkybox}; }
inline ImageData logo() { return {kEditorLogoSize, kEditorLogo}; }
inline ImageData waveMenu() { return {kEditorWaveMenuSize, kEditorWaveMenu}; }
inline ImageData interfaceFont() { return {kEditorInterfaceFontSize, kEditorInterfaceFont}; }

// The maps are matched by position and share one type, so swapping two would still compile and put
// a picture in the wrong role.
inline vexel::pbrwidgets::BackgroundMaps backgroundMaps() {
  return {baseColor(), emissive(), material(), depth(), skybox()};
}

}  // namespace halverd::assets
