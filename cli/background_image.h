#pragma once

#include <QImage>

#include <cstdint>

#include "btg/reader.h"
#include "cli/drawing_options.h"

namespace skyloom::cli {

// Draws `file` as the game shows it: black, then every polygon in file order with its corners'
// colours interpolated linearly across it (barycentric Gouraud shading; R, G and B clamped to 0
// to 255 first), then with Wireframe::kShown the three one-pixel lines V0-V1, V1-V2, V0-V2 of
// every polygon in grey (100, 100, 100). A pixel belongs to a polygon when its centre lies inside
// or on an edge; where polygons share an edge the later one draws it. Polygons with corners off
// the drawing are clipped, degenerate ones and those with non-finite corners drawn as nothing.
// The image is 640 x 480 times the scale, QImage::Format_RGB32, or null without the memory.
[[nodiscard]] QImage DrawBackgroundImage(const btg::BackgroundFile& file, DrawingOptions options);

// The number of pixels DrawBackgroundImage examines to fill the polygons: the sum of their
// bounding boxes clipped to the drawing. A few times the drawing's size for any mesh Skyloom
// makes; a hostile file of large overlapping polygons shows here before it costs hours.
[[nodiscard]] std::int64_t FillWork(const btg::BackgroundFile& file, DrawingOptions options);

}  // namespace skyloom::cli
