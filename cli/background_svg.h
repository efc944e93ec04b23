#pragma once

#include <QSize>

#include <string>

#include "btg/reader.h"
#include "cli/drawing_options.h"

namespace skyloom::cli {

// `file` as an SVG drawing of 640 x 480 units, shown at 640 x 480 times the scale: a black
// rectangle, then every polygon in file order filled with the mean of its corners' colours and
// edged in the same colour by half a unit, so that the renderer's anti-aliasing leaves no black
// seams between neighbours (SVG has no three-colour blend to match the image's shading), then
// with Wireframe::kShown the grey lines, one output pixel wide. Vertices lie where the image
// puts them. Polygons with a non-finite corner are left out. `shown` is the size the drawing is
// shown at, normally 640 x 480 times the scale.
[[nodiscard]] std::string BackgroundSvg(const btg::BackgroundFile& file, DrawingOptions options, QSize shown);

}  // namespace skyloom::cli
