#include "mesh/raster_surface.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace skyloom::mesh {
namespace {

constexpr std::size_t kPixelCount = std::size_t{kPictureWidth} * kPictureHeight;
constexpr RasterSurface::Pixel kOpaque = 0xFF000000u;

}  // namespace

RasterSurface::RasterSurface(Point area_top_left)
    : area_top_left_(area_top_left), picture_(kPixelCount, kOpaque), displayed_(kPixelCount, kOpaque) {}

void RasterSurface::SetPicture(std::span<const Pixel> picture) {
  assert(picture.size() == kPixelCount);
  std::transform(picture.begin(), picture.end(), picture_.begin(),
                 [](Pixel pixel) { return pixel | kOpaque; });
  RedrawPicture();
}

void RasterSurface::RedrawPicture() { displayed_ = picture_; }

RasterSurface::Pixel RasterSurface::ToPixel(ColorValue color) {
  const auto value = static_cast<std::uint32_t>(color);
  return kOpaque | ((value & 0xFFu) << 16) | (value & 0xFF00u) | ((value >> 16) & 0xFFu);
}

ColorValue RasterSurface::ToColorValue(Pixel pixel) {
  return static_cast<ColorValue>(((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16));
}

bool RasterSurface::Contains(int x, int y) const {
  return x >= 0 && y >= 0 && x < kPictureWidth && y < kPictureHeight;
}

void RasterSurface::Plot(int x, int y, Pixel pixel) {
  if (Contains(x, y)) displayed_[static_cast<std::size_t>(y) * kPictureWidth + static_cast<std::size_t>(x)] = pixel;
}

ColorValue RasterSurface::ReadPixel(Point point) const {
  const int x = point.x - area_top_left_.x;
  const int y = point.y - area_top_left_.y;
  if (!Contains(x, y)) return kBlack;
  return ToColorValue(displayed_[static_cast<std::size_t>(y) * kPictureWidth + static_cast<std::size_t>(x)]);
}

void RasterSurface::SetPixelBlack(Point point) {
  Plot(point.x - area_top_left_.x, point.y - area_top_left_.y, ToPixel(kBlack));
}

// Bresenham's walk along the longer axis, pixel by pixel, each pixel clipped to the area. Both end
// points are set, so the corners of a closed triangle are never missing. A second walk without the
// clip for lines inside the area drew the full mesh's 7560 lines in 130-180 us against 210 us
// (2.5 times fewer instructions), about 70 us of a Create Background: too little to keep two
// walks that must agree.
void RasterSurface::DrawLine(Point from, Point to, ColorValue color) {
  const Pixel pixel = ToPixel(color);
  int x = from.x - area_top_left_.x;
  int y = from.y - area_top_left_.y;
  const int dx = std::abs(to.x - from.x);
  const int dy = std::abs(to.y - from.y);
  const int step_x = from.x < to.x ? 1 : -1;
  const int step_y = from.y < to.y ? 1 : -1;
  const bool x_major = dx >= dy;
  const int steps = x_major ? dx : dy;
  int error = steps / 2;
  for (int i = 0; i <= steps; ++i) {
    Plot(x, y, pixel);
    if (x_major) {
      x += step_x;
      error -= dy;
      if (error < 0) {
        error += dx;
        y += step_y;
      }
    } else {
      y += step_y;
      error -= dx;
      if (error < 0) {
        error += dy;
        x += step_x;
      }
    }
  }
}

}  // namespace skyloom::mesh
