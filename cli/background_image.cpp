#include "cli/background_image.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace skyloom::cli {
namespace {

// Centres that miss an edge by rounding alone still count as on it.
constexpr double kEdgeTolerance = 1e-9;
// The work of a filled row besides its pixels (the span's widening and solving), and of a line besides
// its pixels (the painter's call and clipping), in pixels' worth.
constexpr std::int64_t kRowWork = 4;
constexpr std::int64_t kLineWork = 32;

struct Corner {
  double x = 0.0;
  double y = 0.0;
  std::array<double, 3> color{};  // R, G, B
};

double Channel(std::int32_t value) { return static_cast<double>(std::clamp(value, 0, 255)); }

// Twice the signed area of (a, b, p): positive on one side of a-b, negative on the other.
double Edge(const Corner& a, const Corner& b, double x, double y) {
  return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// The pixels whose centres p + 0.5 lie in [low, high], clipped to 0 to size - 1; begin > end when none.
std::pair<int, int> PixelSpan(double low, double high, int size) {
  const double begin = std::clamp(std::ceil(low - 0.5), 0.0, static_cast<double>(size));
  const double end = std::clamp(std::floor(high - 0.5), -1.0, static_cast<double>(size - 1));
  return {static_cast<int>(begin), static_cast<int>(end)};
}

struct PixelBox {
  int x_begin, x_end, y_begin, y_end;
  [[nodiscard]] std::int64_t Pixels() const {
    if (x_begin > x_end || y_begin > y_end) return 0;
    return std::int64_t{x_end - x_begin + 1} * (y_end - y_begin + 1);
  }
};

// The pixels worth examining for triangle `c`; none for a degenerate or non-finite one.
PixelBox BoxOf(const std::array<Corner, 3>& c, int width, int height) {
  const double area = Edge(c[0], c[1], c[2].x, c[2].y);
  if (!std::isfinite(area) || area == 0.0) return {0, -1, 0, -1};
  const auto [x_begin, x_end] = PixelSpan(std::min({c[0].x, c[1].x, c[2].x}), std::max({c[0].x, c[1].x, c[2].x}), width);
  const auto [y_begin, y_end] = PixelSpan(std::min({c[0].y, c[1].y, c[2].y}), std::max({c[0].y, c[1].y, c[2].y}), height);
  return {x_begin, x_end, y_begin, y_end};
}

// The pixels of row centre `y` worth examining for triangle `c`: where each of the three weights, linear
// along the row, is not below the tolerance, worked out per edge and widened by a pixel on either side so
// that rounding in the solving never drops a pixel; the exact test per pixel decides.
std::pair<int, int> RowSpan(const std::array<Corner, 3>& c, double area, double y, int x_begin, int x_end) {
  double low = x_begin;
  double high = x_end + 1.0;
  const auto limit = [&](const Corner& a, const Corner& b) {
    // The weight is (slope * x + at_zero) / area along the row.
    const double slope = -(b.y - a.y) / area;
    const double at_zero = ((b.x - a.x) * (y - a.y) + (b.y - a.y) * a.x) / area;
    if (slope > 0.0) {
      low = std::max(low, (-kEdgeTolerance - at_zero) / slope);
    } else if (slope < 0.0) {
      high = std::min(high, (-kEdgeTolerance - at_zero) / slope);
    } else if (at_zero < -kEdgeTolerance) {
      high = low - 2.0;
    }
  };
  limit(c[1], c[2]);
  limit(c[2], c[0]);
  limit(c[0], c[1]);
  if (!(low <= high)) return {0, -1};
  const double begin = std::max(double(x_begin), std::ceil(low - 0.5) - 1.0);
  const double end = std::min(double(x_end), std::floor(high - 0.5) + 1.0);
  return {static_cast<int>(begin), static_cast<int>(end)};
}

void FillTriangle(QImage& image, const std::array<Corner, 3>& c) {
  const auto [x_begin, x_end, y_begin, y_end] = BoxOf(c, image.width(), image.height());
  if (x_begin > x_end || y_begin > y_end) return;
  const double area = Edge(c[0], c[1], c[2].x, c[2].y);
  for (int py = y_begin; py <= y_end; ++py) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(py));
    const double y = py + 0.5;
    const auto [span_begin, span_end] = RowSpan(c, area, y, x_begin, x_end);
    for (int px = span_begin; px <= span_end; ++px) {
      const double x = px + 0.5;
      const double w0 = Edge(c[1], c[2], x, y) / area;
      const double w1 = Edge(c[2], c[0], x, y) / area;
      const double w2 = Edge(c[0], c[1], x, y) / area;
      if (w0 < -kEdgeTolerance || w1 < -kEdgeTolerance || w2 < -kEdgeTolerance) continue;
      std::array<int, 3> rgb{};
      for (std::size_t k = 0; k < 3; ++k) {
        const double value = w0 * c[0].color[k] + w1 * c[1].color[k] + w2 * c[2].color[k];
        rgb[k] = static_cast<int>(std::clamp(std::lround(value), 0L, 255L));
      }
      row[px] = qRgb(rgb[0], rgb[1], rgb[2]);
    }
  }
}

// At most the pixels FillTriangle examines: those inside, clipped to the drawing, and a few more a row
// at the span's ends.
std::int64_t FillWorkOf(const std::array<Corner, 3>& c, int width, int height) {
  const PixelBox box = BoxOf(c, width, height);
  // Nothing is examined for a polygon off the drawing, degenerate or not finite (whose area is no number).
  if (box.Pixels() == 0) return 0;
  const std::int64_t rows = box.y_end - box.y_begin + 1;
  const double inside = std::abs(Edge(c[0], c[1], c[2].x, c[2].y)) / 2.0;
  const double clipped = std::min(inside, static_cast<double>(box.Pixels()));
  return static_cast<std::int64_t>(std::ceil(clipped)) + kRowWork * rows;
}

// The pixel index, as a coordinate, of the pixel that holds the vertex's point.
double WirePixel(double vertex_coordinate, int scale) { return std::floor(DrawingCoordinate(vertex_coordinate, scale)); }

// The wire ends of `polygon`, or nothing when a corner is not finite.
std::optional<std::array<QPointF, 3>> WireEnds(const btg::BackgroundFile& file, const btg::BtgPolygon& polygon,
                                               int scale) {
  const auto point = [&](std::int32_t index) {
    const btg::BtgVertex& vertex = file.vertices[static_cast<std::size_t>(index)];
    return QPointF(WirePixel(vertex.X, scale), WirePixel(vertex.Y, scale));
  };
  const std::array<QPointF, 3> p = {point(polygon.V0), point(polygon.V1), point(polygon.V2)};
  if (!std::all_of(p.begin(), p.end(), [](QPointF q) { return std::isfinite(q.x()) && std::isfinite(q.y()); })) {
    return std::nullopt;
  }
  return p;
}

// The pixels a one-pixel line steps through: one a step along its longer extent, never more than the
// drawing's longer side once clipped to it, and the fixed cost of the call.
std::int64_t LineWork(QPointF a, QPointF b, int width, int height) {
  const double steps = std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())) + 1.0;
  return static_cast<std::int64_t>(std::min(steps, static_cast<double>(std::max(width, height)))) + kLineWork;
}

void DrawWireframe(QImage& image, const btg::BackgroundFile& file, int scale) {
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor(kWireRed, kWireGreen, kWireBlue), 1));
  for (const btg::BtgPolygon& polygon : file.polygons) {
    const auto p = WireEnds(file, polygon, scale);
    if (!p) continue;
    painter.drawLine((*p)[0], (*p)[1]);
    painter.drawLine((*p)[1], (*p)[2]);
    painter.drawLine((*p)[0], (*p)[2]);
  }
}

std::array<Corner, 3> Corners(const btg::BackgroundFile& file, const btg::BtgPolygon& polygon, int scale) {
  const auto corner = [&](std::int32_t index) {
    const btg::BtgVertex& vertex = file.vertices[static_cast<std::size_t>(index)];
    return Corner{DrawingCoordinate(vertex.X, scale), DrawingCoordinate(vertex.Y, scale),
                  {Channel(vertex.R), Channel(vertex.G), Channel(vertex.B)}};
  };
  return {corner(polygon.V0), corner(polygon.V1), corner(polygon.V2)};
}

}  // namespace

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

QImage DrawBackgroundImage(const btg::BackgroundFile& file, DrawingOptions options) {
  QImage image(kDrawingWidth * options.scale, kDrawingHeight * options.scale, QImage::Format_RGB32);
  if (image.isNull()) return image;
  image.fill(Qt::black);
  for (const btg::BtgPolygon& polygon : file.polygons) FillTriangle(image, Corners(file, polygon, options.scale));
  if (options.wireframe == Wireframe::kShown) DrawWireframe(image, file, options.scale);
  return image;
}

}  // namespace skyloom::cli
