#pragma once

#include "cli/options.h"
#include "mesh/picture_and_grid.h"

namespace skyloom::cli {

struct DrawingOptions {
  int scale = 1;  // 1 to kLargestScale
  Wireframe wireframe = Wireframe::kHidden;
};

// A drawing at scale 1 is the picture area, with the program's wire grey.
inline constexpr int kDrawingWidth = mesh::kPictureWidth;
inline constexpr int kDrawingHeight = mesh::kPictureHeight;
inline constexpr int kWireRed = mesh::kWireGrey, kWireGreen = mesh::kWireGrey, kWireBlue = mesh::kWireGrey;

// The desktop program samples and draws vertex (X, Y) at picture pixel (X + 5, Y + 5). A drawing
// puts the vertex at the centre of that pixel, scaled: at scale 1 the pixel then has exactly the
// vertex's colour, and the 640 x 480 drawing lines up with the picture it was sampled from.
[[nodiscard]] constexpr double DrawingCoordinate(double vertex_coordinate, int scale) {
  return (vertex_coordinate + mesh::kOriginInset + 0.5) * scale;
}

}  // namespace skyloom::cli
