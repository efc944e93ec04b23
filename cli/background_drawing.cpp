#include "cli/background_drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "cli/shaded_span.h"

namespace skyloom::cli {
namespace {

// The work of a filled row besides its pixels (the span's widening and solving), and of a line besides
// its pixels (the painter's call and clipping), in pixels' worth.
constexpr std::int64_t kRowWork = 4;
constexpr std::int64_t kLineWork = 32;

double Channel(std::int32_t value) { return static_cast<double>(std::clamp(value, 0, 255)); }

// The pixels whose centres p + 0.5 lie in [low, high], clipped to 0 to size - 1; begin > end when none.
std::pair<int, int> PixelSpan(double low, double high, int size) {
  const double begin = std::clamp(std::ceil(low - 0.5), 0.0, static_cast<double>(size));
  const double end = std::clamp(std::floor(high - 0.5), -1.0, static_cast<double>(size - 1));
  return {static_cast<int>(begin), static_cast<int>(end)};
}

std::int64_t PixelsOf(const PixelBox& box) {
  if (box.x_begin > box.x_end || box.y_begin > box.y_end) return 0;
  return std::int64_t{box.x_end - box.x_begin + 1} * (box.y_end - box.y_begin + 1);
}

using Triangle = ShadedTriangle;

// The pixels worth examining for triangle `c`; none for a degenerate or non-finite one.
PixelBox BoxOf(const Triangle& c, int width, int height) {
  const double area = Edge(c[0], c[1], c[2].x, c[2].y);
  if (!std::isfinite(area) || area == 0.0) return {0, -1, 0, -1};
  const auto [x_begin, x_end] =
      PixelSpan(std::min({c[0].x, c[1].x, c[2].x}), std::max({c[0].x, c[1].x, c[2].x}), width);
  const auto [y_begin, y_end] =
      PixelSpan(std::min({c[0].y, c[1].y, c[2].y}), std::max({c[0].y, c[1].y, c[2].y}), height);
  return {x_begin, x_end, y_begin, y_end};
}

void FillTriangle(PixelRows pixels, const Triangle& c) {
  const PixelBox box = BoxOf(c, pixels.width, pixels.height);
  if (PixelsOf(box) == 0) return;
  ShadeTriangle(pixels, c, Edge(c[0], c[1], c[2].x, c[2].y), box);
}

// At most the pixels FillTriangle examines: those inside, clipped to the drawing, and a few more a row
// at the span's ends.
std::int64_t FillWorkOf(const Triangle& c, int width, int height) {
  const PixelBox box = BoxOf(c, width, height);
  // Nothing is examined for a polygon off the drawing, degenerate or not finite (whose area is no number).
  if (PixelsOf(box) == 0) return 0;
  const std::int64_t rows = box.y_end - box.y_begin + 1;
  const double inside = std::abs(Edge(c[0], c[1], c[2].x, c[2].y)) / 2.0;
  const double clipped = std::min(inside, static_cast<double>(PixelsOf(box)));
  return static_cast<std::int64_t>(std::ceil(clipped)) + kRowWork * rows;
}

struct WireEnd {
  double x, y;
};

// The wire ends of `polygon`, or nothing when a corner is not finite.
std::optional<std::array<WireEnd, 3>> WireEnds(const btg::BackgroundFile& file, const btg::BtgPolygon& polygon,
                                               int scale) {
  const auto point = [&](std::int32_t index) {
    const btg::BtgVertex& vertex = file.vertices[static_cast<std::size_t>(index)];
    return WireEnd{WirePixel(vertex.X, scale), WirePixel(vertex.Y, scale)};
  };
  const std::array<WireEnd, 3> p = {point(polygon.V0), point(polygon.V1), point(polygon.V2)};
  if (!std::all_of(p.begin(), p.end(), [](WireEnd q) { return std::isfinite(q.x) && std::isfinite(q.y); })) {
    return std::nullopt;
  }
  return p;
}

// The pixels a one-pixel line steps through: one a step along its longer extent, never more than the
// drawing's longer side once clipped to it, and the fixed cost of the call.
std::int64_t LineWork(WireEnd a, WireEnd b, int width, int height) {
  const double steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) + 1.0;
  return static_cast<std::int64_t>(std::min(steps, static_cast<double>(std::max(width, height)))) + kLineWork;
}

Triangle Corners(const btg::BackgroundFile& file, const btg::BtgPolygon& polygon, int scale) {
  const auto corner = [&](std::int32_t index) {
    const btg::BtgVertex& vertex = file.vertices[static_cast<std::size_t>(index)];
    return ShadedCorner{DrawingCoordinate(vertex.X, scale), DrawingCoordinate(vertex.Y, scale),
                        {Channel(vertex.R), Channel(vertex.G), Channel(vertex.B)}};
  };
  return {corner(polygon.V0), corner(polygon.V1), corner(polygon.V2)};
}

}  // namespace

double WirePixel(double vertex_coordinate, int scale) {
  return std::floor(DrawingCoordinate(vertex_coordinate, scale));
}

std::int64_t DrawingWork(const btg::BackgroundFile& file, DrawingOptions options) {
  const int width = kDrawingWidth * options.scale;
  const int height = kDrawingHeight * options.scale;
  std::int64_t work = 0;
  for (const btg::BtgPolygon& polygon : file.polygons) {
    work += FillWorkOf(Corners(file, polygon, options.scale), width, height);
    if (options.wireframe != Wireframe::kShown) continue;
    if (const auto p = WireEnds(file, polygon, options.scale)) {
      work += LineWork((*p)[0], (*p)[1], width, height) + LineWork((*p)[1], (*p)[2], width, height) +
              LineWork((*p)[0], (*p)[2], width, height);
    }
  }
  return work;
}

void FillBackground(const btg::BackgroundFile& file, int scale, PixelRows pixels) {
  std::fill_n(pixels.first, static_cast<std::ptrdiff_t>(pixels.width) * pixels.height, 0xff000000u);
  for (const btg::BtgPolygon& polygon : file.polygons) FillTriangle(pixels, Corners(file, polygon, scale));
}

}  // namespace skyloom::cli
