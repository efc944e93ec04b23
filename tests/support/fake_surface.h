#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "mesh/picture_surface.h"
#include "mesh/raster_surface.h"

namespace skyloom::testing {

// Where the main window puts the picture area; the drawing origin is five pixels further in.
inline constexpr mesh::Point kAreaTopLeft{8, 104};

// A 640 x 480 picture (0xFFRRGGBB) of one colour, with the sample point of vertex i coloured
// `sample_color(i)`. Colours are given as colour values (red in the low byte).
std::vector<mesh::RasterSurface::Pixel> PictureWithSamples(
    const std::function<mesh::ColorValue(int vertex)>& sample_color, mesh::ColorValue ground = 0);

// A real raster surface that also records what was done to it, in order.
class RecordingSurface final : public mesh::PictureSurface {
 public:
  enum class Kind { kRead, kSetBlack, kLine, kRedraw };
  struct Event {
    Kind kind;
    mesh::Point from;
    mesh::Point to;
    mesh::ColorValue color;
  };

  RecordingSurface() : raster_(kAreaTopLeft) {}
  explicit RecordingSurface(const std::vector<mesh::RasterSurface::Pixel>& picture) : raster_(kAreaTopLeft) {
    raster_.SetPicture(picture);
  }

  [[nodiscard]] mesh::Point AreaTopLeft() const override { return raster_.AreaTopLeft(); }
  [[nodiscard]] mesh::ColorValue ReadPixel(mesh::Point point) const override;
  void SetPixelBlack(mesh::Point point) override;
  void DrawLine(mesh::Point from, mesh::Point to, mesh::ColorValue color) override;
  void RedrawPicture() override;

  [[nodiscard]] const std::vector<Event>& events() const { return events_; }
  [[nodiscard]] std::size_t CountOf(Kind kind) const;
  [[nodiscard]] mesh::RasterSurface& raster() { return raster_; }

 private:
  mesh::RasterSurface raster_;
  mutable std::vector<Event> events_;
};

}  // namespace skyloom::testing
