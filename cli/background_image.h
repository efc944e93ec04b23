#pragma once

#include <QImage>

#include <cstdint>

#include "btg/reader.h"
#include "cli/drawing_options.h"
#include "cli/options.h"

namespace skyloom::cli {

// Draws `file` as the game shows it: black, then every polygon in file order with its corners'
// colours interpolated linearly across it (barycentric Gouraud shading; R, G and B clamped to 0
// to 255 first), then with Wireframe::kShown the three one-pixel lines V0-V1, V1-V2, V0-V2 of
// every polygon in grey (100, 100, 100). A pixel belongs to a polygon when its centre lies inside
// or on an edge; where polygons share an edge the later one draws it. Polygons with corners off
// the drawing are clipped, degenerate ones and those with non-finite corners drawn as nothing.
// The image is 640 x 480 times the scale, QImage::Format_RGB32, or null without the memory.
[[nodiscard]] QImage DrawBackgroundImage(const btg::BackgroundFile& file, DrawingOptions options);

// At most the pixels DrawBackgroundImage touches: for each polygon those inside it, clipped to the
// drawing, plus a little a row, and with Wireframe::kShown the pixels of its three wire lines plus a
// little a line. Reckoned from the corners alone, in time proportional to the polygons.
[[nodiscard]] std::int64_t DrawingWork(const btg::BackgroundFile& file, DrawingOptions options);

// The most work DrawingWork may count for a drawing to be made: one and a half times the pixels of the
// largest drawing (scale 8), about a second of filling (0.75 s for the whole largest drawing, measured on
// the development machine while other builds ran). Any mesh Skyloom makes, wires included, counts at most
// about 1.1 times the drawing's pixels; far more means polygons or wires piled over each other, which
// only a damaged or hostile file holds.
inline constexpr std::int64_t kMostDrawingWork =
    std::int64_t{3} * kDrawingWidth * kDrawingHeight * kLargestScale * kLargestScale / 2;

}  // namespace skyloom::cli
