#include "cli/background_image.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>

namespace skyloom::cli {

void DrawWireframe(QImage& image, const btg::BackgroundFile& file, int scale) {
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor(kWireRed, kWireGreen, kWireBlue), 1));
  for (const btg::BtgPolygon& polygon : file.polygons) {
    const auto point = [&](std::int32_t index) {
      const btg::BtgVertex& vertex = file.vertices[static_cast<std::size_t>(index)];
      return QPointF(WirePixel(vertex.X, scale), WirePixel(vertex.Y, scale));
    };
    const std::array<QPointF, 3> p = {point(polygon.V0), point(polygon.V1), point(polygon.V2)};
    // A corner that is not finite has no place to draw a wire to.
    if (!std::all_of(p.begin(), p.end(), [](QPointF q) { return std::isfinite(q.x()) && std::isfinite(q.y()); })) {
      continue;
    }
    painter.drawLine(p[0], p[1]);
    painter.drawLine(p[1], p[2]);
    painter.drawLine(p[0], p[2]);
  }
}

QImage DrawBackgroundImage(const btg::BackgroundFile& file, DrawingOptions options) {
  QImage image(kDrawingWidth * options.scale, kDrawingHeight * options.scale, QImage::Format_RGB32);
  if (image.isNull()) return image;
  // Rows of RGB32 are four bytes a pixel with no gap between them.
  FillBackground(file, options.scale, {reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height()});
  if (options.wireframe == Wireframe::kShown) DrawWireframe(image, file, options.scale);
  return image;
}

}  // namespace skyloom::cli
