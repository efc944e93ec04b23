#pragma once

#include <cstdint>

namespace skyloom::mesh {

// A colour as a pixel read returns it: red in bits 0-7, green in 8-15, blue in 16-23.
using ColorValue = std::int32_t;

inline constexpr ColorValue kBlack = 0x000000;

// A point of the main window's client area, in pixels.
struct Point {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(Point, Point) = default;
};

constexpr Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }

// What the picture area displays: the picture stretched to the area plus the dots and lines drawn
// on it since it was last redrawn. Coordinates are client-area pixels, as the window lays them out.
class PictureSurface {
 public:
  virtual ~PictureSurface() = default;

  // Top-left corner of the picture area in client-area pixels.
  [[nodiscard]] virtual Point AreaTopLeft() const = 0;

  // The colour displayed at `point` now, marks included. Points outside the area read as black.
  [[nodiscard]] virtual ColorValue ReadPixel(Point point) const = 0;

  // Shows black at `point` until the next redraw; outside the area nothing happens.
  virtual void SetPixelBlack(Point point) = 0;

  // A one-pixel solid straight line in `color`, both end points included, clipped to the area.
  virtual void DrawLine(Point from, Point to, ColorValue color) = 0;

  // Shows the picture again without any dots or lines.
  virtual void RedrawPicture() = 0;
};

}  // namespace skyloom::mesh
