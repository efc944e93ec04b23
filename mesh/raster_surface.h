#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mesh/picture_and_grid.h"
#include "mesh/picture_surface.h"

namespace skyloom::mesh {

// The picture area as a 32-bit raster: the picture stretched to 640 x 480 and, on top of it, the
// dots and lines drawn since the last redraw. Pixels are 0xFFRRGGBB, the layout a display raster
// uses, so the window can show them without conversion.
class RasterSurface final : public PictureSurface {
 public:
  using Pixel = std::uint32_t;

  // `area_top_left` is where the picture area sits in the client area. The picture starts black.
  explicit RasterSurface(Point area_top_left);

  // Replaces the picture (640 x 480 pixels, row by row, 0xFFRRGGBB) and redraws the area.
  void SetPicture(std::span<const Pixel> picture);

  // What the area displays now, row by row.
  [[nodiscard]] std::span<const Pixel> Displayed() const { return displayed_; }

  [[nodiscard]] Point AreaTopLeft() const override { return area_top_left_; }
  [[nodiscard]] ColorValue ReadPixel(Point point) const override;
  void SetPixelBlack(Point point) override;
  void DrawLine(Point from, Point to, ColorValue color) override;
  void RedrawPicture() override;

  [[nodiscard]] static Pixel ToPixel(ColorValue color);
  [[nodiscard]] static ColorValue ToColorValue(Pixel pixel);

 private:
  [[nodiscard]] bool Contains(int x, int y) const;
  void Plot(int x, int y, Pixel pixel);

  Point area_top_left_;
  std::vector<Pixel> picture_;
  std::vector<Pixel> displayed_;
};

}  // namespace skyloom::mesh
