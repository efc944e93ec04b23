/*
 * Builds the whole drawing as text in one string, appended front to back, because SVG paints
 * elements in document order: the black rectangle, the filled triangles, then the wires in a
 * second pass. Both passes take their corners through VertexPoint and drop a polygon by the same
 * finite test, so fills and wires cover the same polygons. Coordinates stay in drawing units; only
 * the root element's size and the wire thickness depend on `shown`.
 */
#include "cli/background_svg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace skyloom::cli {
namespace {

// std::to_chars gives the shortest text that reads back as the same double and ignores the locale,
// so the decimal mark is a point even where the user's is a comma. If it fails, nothing is
// appended.
void AppendNumber(std::string& out, double value) {
  std::array<char, 32> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), error == std::errc{} ? end : buffer.data());
}

// Each channel must already lie in 0 to 255, or it takes more than two digits and the text is cut:
// {100, 100, 100} gives "#646464".
std::string HexColor(std::array<long, 3> rgb) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "#%02lx%02lx%02lx", rgb[0], rgb[1], rgb[2]);
  return std::string(text.data(), 7);
}

long Channel(std::int32_t value) { return std::clamp<long>(value, 0, 255); }

struct Point {
  double x;
  double y;
};

// `index` is not checked here, so the file's polygons must name vertices that exist.
Point VertexPoint(const btg::BackgroundFile& file, std::int32_t index) {
  // The drawing's units are picture pixels at scale 1; the scale only enlarges the view.
  const btg::BtgVertex& vertex = file.vertices[static_cast<std::size_t>(index)];
  return {DrawingCoordinate(vertex.X, 1), DrawingCoordinate(vertex.Y, 1)};
}

// An infinity or NaN would be written as a word, which is no SVG number.
bool Finite(const std::array<Point, 3>& p) {
  return std::all_of(p.begin(), p.end(), [](Point q) { return std::isfinite(q.x) && std::isfinite(q.y); });
}

void AppendLine(std::string& out, Point from, Point to) {
  out += "<line x1=\"";
  AppendNumber(out, from.x);
  out += "\" y1=\"";
  AppendNumber(out, from.y);
  out += "\" x2=\"";
  AppendNumber(out, to.x);
  out += "\" y2=\"";
  AppendNumber(out, to.y);
  out += "\"/>\n";
}

}  // namespace

std::string BackgroundSvg(const btg::BackgroundFile& file, DrawingOptions options, QSize shown) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(shown.width()) + "\" height=\"" + std::to_string(shown.height()) + "\" viewBox=\"0 0 " +
                    std::to_string(kDrawingWidth) + " " + std::to_string(kDrawingHeight) + "\">\n";
  out += "<rect width=\"" + std::to_string(kDrawingWidth) + "\" height=\"" + std::to_string(kDrawingHeight) +
         "\" fill=\"#000000\"/>\n";
  out += "<g stroke-width=\"0.5\" stroke-linejoin=\"round\">\n";
  for (const btg::BtgPolygon& polygon : file.polygons) {
    const std::array<Point, 3> p = {VertexPoint(file, polygon.V0), VertexPoint(file, polygon.V1),
                                    VertexPoint(file, polygon.V2)};
    if (!Finite(p)) continue;
    // Channels are clamped before they are summed, so a sum is at most 765 and its mean stays
    // within HexColor's range.
    std::array<long, 3> mean{};
    for (std::int32_t corner : {polygon.V0, polygon.V1, polygon.V2}) {
      const btg::BtgVertex& vertex = file.vertices[static_cast<std::size_t>(corner)];
      mean[0] += Channel(vertex.R);
      mean[1] += Channel(vertex.G);
      mean[2] += Channel(vertex.B);
    }
    // Rounded to the nearest whole value: (sum + 1) / 3 rounds thirds the usual way.
    for (long& channel : mean) channel = (channel + 1) / 3;
    const std::string color = HexColor(mean);
    out += "<polygon points=\"";
    for (std::size_t k = 0; k < p.size(); ++k) {
      if (k > 0) out += ' ';
      AppendNumber(out, p[k].x);
      out += ',';
      AppendNumber(out, p[k].y);
    }
    out += "\" fill=\"" + color + "\" stroke=\"" + color + "\"/>\n";
  }
  out += "</g>\n";
  if (options.wireframe == Wireframe::kShown) {
    // `shown` needs a width above zero, as it divides here: 1280 gives a stroke of 0.5 units.
    out += "<g fill=\"none\" stroke=\"" + HexColor({kWireRed, kWireGreen, kWireBlue}) + "\" stroke-width=\"";
    // One pixel of the shown picture.
    AppendNumber(out, double{kDrawingWidth} / shown.width());
    out += "\" stroke-linecap=\"square\">\n";
    for (const btg::BtgPolygon& polygon : file.polygons) {
      const std::array<Point, 3> p = {VertexPoint(file, polygon.V0), VertexPoint(file, polygon.V1),
                                      VertexPoint(file, polygon.V2)};
      if (!Finite(p)) continue;
      AppendLine(out, p[0], p[1]);
      AppendLine(out, p[1], p[2]);
      AppendLine(out, p[0], p[2]);
    }
    out += "</g>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace skyloom::cli
