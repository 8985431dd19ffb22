#pragma once
// The editor's background: the panel and everything baked under the controls, drawn
// from the editor's design rectangles.
#include "surface.h"
#include "vexel/graphics/font.h"

namespace artwork {

void drawPanel(Surface& surface, vexel::graphics::Font& font);

}  // namespace artwork
