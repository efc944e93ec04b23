/*
 * Builds test pictures and records what is done to a surface. PictureWithSamples fills a picture
 * with one ground pixel and then overwrites the sample points. The reading and drawing methods of
 * RecordingSurface first append an event and then forward to the real raster, so a test can check
 * both the pixels and the order of calls.
 */
#include "tests/support/fake_surface.h"

#include <algorithm>

#include "mesh/sampling.h"

namespace skyloom::testing {

using mesh::ColorValue;
using mesh::Point;
using mesh::RasterSurface;

std::vector<RasterSurface::Pixel> PictureWithSamples(const std::function<ColorValue(int)>& sample_color,
                                                     ColorValue ground) {
  std::vector<RasterSurface::Pixel> picture(std::size_t{mesh::kPictureWidth} * mesh::kPictureHeight,
                                            RasterSurface::ToPixel(ground));
  // Vertices run row by row: vertex kGridColumns is the first of the second row, at x =
  // kOriginInset and y = kOriginInset + kVerticalStep.
  for (int vertex = 0; vertex < mesh::kSampleCount; ++vertex) {
    const int x = mesh::kOriginInset + mesh::kHorizontalStep * (vertex % mesh::kGridColumns);
    const int y = mesh::kOriginInset + mesh::kVerticalStep * (vertex / mesh::kGridColumns);
    picture[static_cast<std::size_t>(y) * mesh::kPictureWidth + static_cast<std::size_t>(x)] =
        RasterSurface::ToPixel(sample_color(vertex));
  }
  return picture;
}

ColorValue RecordingSurface::ReadPixel(Point point) const {
  // The event list is mutable so that this const read can be logged too.
  events_.push_back({Kind::kRead, point, point, 0});
  return raster_.ReadPixel(point);
}

void RecordingSurface::SetPixelBlack(Point point) {
  events_.push_back({Kind::kSetBlack, point, point, 0});
  raster_.SetPixelBlack(point);
}

void RecordingSurface::DrawLine(Point from, Point to, ColorValue color) {
  events_.push_back({Kind::kLine, from, to, color});
  raster_.DrawLine(from, to, color);
}

void RecordingSurface::RedrawPicture() {
  events_.push_back({Kind::kRedraw, {}, {}, 0});
  raster_.RedrawPicture();
}

std::size_t RecordingSurface::CountOf(Kind kind) const {
  return static_cast<std::size_t>(
      std::count_if(events_.begin(), events_.end(), [kind](const Event& event) { return event.kind == kind; }));
}

}  // namespace skyloom::testing
