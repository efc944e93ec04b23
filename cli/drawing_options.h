#pragma once

#include "cli/options.h"

namespace skyloom::cli {

struct DrawingOptions {
  int scale = 1;  // 1 to kLargestScale
  Wireframe wireframe = Wireframe::kHidden;
};

inline constexpr int kDrawingWidth = 640;
inline constexpr int kDrawingHeight = 480;
inline constexpr int kWireRed = 100, kWireGreen = 100, kWireBlue = 100;

// The desktop program samples and draws vertex (X, Y) at picture pixel (X + 5, Y + 5). A drawing
// puts the vertex at the centre of that pixel, scaled: at scale 1 the pixel then has exactly the
// vertex's colour, and the 640 x 480 drawing lines up with the picture it was sampled from.
[[nodiscard]] constexpr double DrawingCoordinate(double vertex_coordinate, int scale) {
  return (vertex_coordinate + 5.5) * scale;
}

}  // namespace skyloom::cli
