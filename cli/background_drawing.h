#pragma once

#include <cstdint>

#include "btg/reader.h"
#include "cli/drawing_options.h"

namespace skyloom::cli {

// The pixels of a drawing, 0xffRRGGBB each, the rows one after another without a gap.
struct PixelRows {
  std::uint32_t* first = nullptr;
  int width = 0;
  int height = 0;
  [[nodiscard]] std::uint32_t* Row(int y) const { return first + static_cast<std::ptrdiff_t>(y) * width; }
};

// Fills `pixels` (640 x 480 times `scale`) with `file` as the game shows it, without the wireframe: black,
// then every polygon in file order with its corners' colours interpolated linearly across it (barycentric
// Gouraud shading; R, G and B clamped to 0 to 255 first). A pixel belongs to a polygon when its centre
// lies inside or on an edge; where polygons share an edge the later one draws it. Polygons with corners
// off the drawing are clipped, degenerate ones and those with non-finite corners drawn as nothing.
void FillBackground(const btg::BackgroundFile& file, int scale, PixelRows pixels);

// The pixel index, as a coordinate, of the pixel that holds the vertex's point: where a wire ends.
[[nodiscard]] double WirePixel(double vertex_coordinate, int scale);

// At most the pixels the drawing touches: for each polygon those inside it, clipped to the drawing, plus a
// little a row, and with Wireframe::kShown the pixels of its three wire lines plus a little a line.
// Reckoned from the corners alone, in time proportional to the polygons.
[[nodiscard]] std::int64_t DrawingWork(const btg::BackgroundFile& file, DrawingOptions options);

// The most work DrawingWork may count for a drawing to be made: one and a half times the pixels of the
// largest drawing (scale 8), about a second of filling (0.75 s for the whole largest drawing, measured on
// the development machine while other builds ran). Any mesh Skyloom makes, wires included, counts at most
// about 1.1 times the drawing's pixels; far more means polygons or wires piled over each other, which
// only a damaged or hostile file holds.
inline constexpr std::int64_t kMostDrawingWork =
    std::int64_t{3} * kDrawingWidth * kDrawingHeight * kLargestScale * kLargestScale / 2;

}  // namespace skyloom::cli
