#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "mesh/picture_and_grid.h"
#include "mesh/picture_surface.h"

namespace skyloom::mesh {

// The picture area as a 32-bit raster: the picture stretched to 640 x 480 and, on top of it, the
// dots and lines drawn since the last redraw. Pixels are 0xFFRRGGBB, the layout a display raster
// uses, so the window can show them without conversion.
//
// The displayed raster is made row by row as marks are drawn, or whole when it is asked for: a row
// without marks reads straight from the picture, so a redraw copies nothing and sampling a picture
// copies only the rows it leaves dots on.
class RasterSurface final : public PictureSurface {
 public:
  using Pixel = std::uint32_t;

  // `area_top_left` is where the picture area sits in the client area. The picture starts black;
  // nothing is allocated yet.
  explicit RasterSurface(Point area_top_left);

  // Replaces the picture (640 x 480 pixels, row by row, 0xFFRRGGBB; the alpha byte is made opaque)
  // with a copy of `picture` and redraws the area.
  void SetPicture(std::span<const Pixel> picture);

  // The same without a copy: the surface keeps `picture` (640 x 480 pixels, row by row, every one
  // opaque 0xFFRRGGBB) and only ever reads it.
  void SetSharedPicture(std::shared_ptr<const Pixel[]> picture);

  // What the area displays now, row by row; valid until the surface is next changed. Completes the
  // displayed raster first.
  [[nodiscard]] std::span<const Pixel> Displayed() const;

  [[nodiscard]] Point AreaTopLeft() const override { return area_top_left_; }
  [[nodiscard]] ColorValue ReadPixel(Point point) const override;
  void SetPixelBlack(Point point) override;
  void DrawLine(Point from, Point to, ColorValue color) override;
  void RedrawPicture() override;

  [[nodiscard]] static Pixel ToPixel(ColorValue color);
  [[nodiscard]] static ColorValue ToColorValue(Pixel pixel);

 private:
  [[nodiscard]] static bool Contains(int x, int y);
  // `display` is the raster, its rows `y` current; points outside the area are left out.
  static void Plot(Pixel* display, int x, int y, Pixel pixel);
  // Row `y` of the displayed raster, copied from the picture first when it is not current.
  Pixel* CurrentRow(int y) const;
  void MakeRowCurrent(std::size_t row) const;

  Point area_top_left_;
  std::shared_ptr<const Pixel[]> picture_;  // null while the picture is black
  // Made on first use and kept for the next pictures. A row holds what the area shows only while it
  // is current; otherwise the area shows the picture's row.
  mutable std::unique_ptr<Pixel[]> displayed_;
  mutable std::array<bool, kPictureHeight> row_current_{};
};

}  // namespace skyloom::mesh
