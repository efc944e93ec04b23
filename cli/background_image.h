#pragma once

#include <QImage>

#include "btg/reader.h"
#include "cli/background_drawing.h"
#include "cli/drawing_options.h"

namespace skyloom::cli {

// Draws `file` as FillBackground does, then with Wireframe::kShown the three one-pixel lines V0-V1,
// V1-V2, V0-V2 of every polygon in grey (100, 100, 100), as Qt's painter draws them. The image is
// 640 x 480 times the scale, QImage::Format_RGB32, or null without the memory.
[[nodiscard]] QImage DrawBackgroundImage(const btg::BackgroundFile& file, DrawingOptions options);

// Draws the wires of `file` at `scale` over `image` (the drawing at that scale).
void DrawWireframe(QImage& image, const btg::BackgroundFile& file, int scale);

}  // namespace skyloom::cli
