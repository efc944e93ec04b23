#pragma once

#include "cli/render_command.h"

namespace skyloom::cli {

// Render's wireframe and raster formats other than PNG, by Qt Gui.
extern const QtGuiDrawing kRenderQtGui;

}  // namespace skyloom::cli
