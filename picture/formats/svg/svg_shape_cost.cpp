#include "picture/formats/svg/svg_shape_cost.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "picture/formats/svg/svg_numbers.h"

namespace skyloom::picture {
namespace {

// Outline pixels to a unit, and rows crossed, each weighed by the sorting of a row's crossings, to a unit
// (see ShapeUnits).
constexpr double kPixelsPerUnit = 128;
constexpr double kSortedRowsPerUnit = 12;

// What librsvg adds for a marker drawn at a vertex, a mask, a filter and a group drawn apart for its opacity,
// each time: 10 000 markers of a circle took 3.7 s, 1000 rectangles each masked 2.2 s and each blurred
// 0.48 s, 1000 each at half opacity 0.06 s more than without.
constexpr qint64 kMarkerUnits = 100;
constexpr qint64 kMaskUnits = 600;
constexpr qint64 kFilterUnits = 150;
constexpr qint64 kLayerUnits = 16;

// The segments of a shape's outline, in its own units: how many, how many separate pieces, their lengths
// and the rows they cross (their rise), each counted at most `longest`.
struct Outline {
  qint64 segments = 0;
  qint64 pieces = 0;
  double length = 0;
  double rise = 0;
  double longest = 0;

  void Add(double segment, double segment_rise) {
    ++segments;
    length += std::min(std::abs(segment), longest);
    rise += std::min(std::abs(segment_rise), longest);
  }
};

double Distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

// Path data: curves count as long as their control points' polygon, which is never shorter than the curve;
// an arc as half the circle of its larger radius, or its chord where that is longer.
void AddPath(QStringView data, Outline* outline) {
  SvgNumbers numbers(data);
  double x = 0, y = 0, start_x = 0, start_y = 0;
  char16_t command = 0;
  for (;;) {
    if (auto next = numbers.NextCommand()) {
      command = *next;
      if (command == u'Z' || command == u'z') {
        outline->Add(Distance(x, y, start_x, start_y), y - start_y);
        x = start_x;
        y = start_y;
        continue;
      }
    } else if (numbers.AtEnd() || command == 0) {
      return;
    }
    const bool relative = QChar(command).isLower();
    const double from_x = relative ? x : 0;
    const double from_y = relative ? y : 0;
    // Reads `count` numbers; a command stops at the first it lacks.
    double v[7];
    const auto read = [&](int count) {
      for (int k = 0; k < count; ++k) {
        auto value = numbers.Next();
        if (!value) return false;
        v[k] = *value;
      }
      return true;
    };
    switch (QChar(command).toUpper().unicode()) {
      case u'M':
        if (!read(2)) return;
        x = start_x = from_x + v[0];
        y = start_y = from_y + v[1];
        ++outline->pieces;
        // Pairs after a move are lines.
        command = relative ? u'l' : u'L';
        break;
      case u'L':
        if (!read(2)) return;
        outline->Add(Distance(x, y, from_x + v[0], from_y + v[1]), from_y + v[1] - y);
        x = from_x + v[0];
        y = from_y + v[1];
        break;
      case u'H':
        if (!read(1)) return;
        outline->Add((relative ? 0 : -x) + v[0], 0);
        x = (relative ? x : 0) + v[0];
        break;
      case u'V':
        if (!read(1)) return;
        outline->Add((relative ? 0 : -y) + v[0], (relative ? 0 : -y) + v[0]);
        y = (relative ? y : 0) + v[0];
        break;
      case u'C':
        if (!read(6)) return;
        outline->Add(Distance(x, y, from_x + v[0], from_y + v[1]) +
                         Distance(from_x + v[0], from_y + v[1], from_x + v[2], from_y + v[3]) +
                         Distance(from_x + v[2], from_y + v[3], from_x + v[4], from_y + v[5]),
                     std::abs(from_y + v[1] - y) + std::abs(v[3] - v[1]) + std::abs(v[5] - v[3]));
        x = from_x + v[4];
        y = from_y + v[5];
        break;
      case u'S':
      case u'Q':
        if (!read(4)) return;
        // A smooth cubic's first control point mirrors the last one's: at most as far again.
        outline->Add(2 * Distance(x, y, from_x + v[0], from_y + v[1]) +
                         Distance(from_x + v[0], from_y + v[1], from_x + v[2], from_y + v[3]),
                     2 * std::abs(from_y + v[1] - y) + std::abs(v[3] - v[1]));
        x = from_x + v[2];
        y = from_y + v[3];
        break;
      case u'T':
        if (!read(2)) return;
        outline->Add(2 * Distance(x, y, from_x + v[0], from_y + v[1]), 2 * std::abs(from_y + v[1] - y));
        x = from_x + v[0];
        y = from_y + v[1];
        break;
      case u'A': {
        if (!read(3)) return;
        if (!numbers.NextFlag() || !numbers.NextFlag()) return;
        if (!read(2)) return;
        const double chord = Distance(x, y, from_x + v[0], from_y + v[1]);
        const double radius = std::max(std::abs(v[0]), std::abs(v[1]));
        outline->Add(std::max(chord, std::numbers::pi * radius) + chord, std::max(chord, 2 * radius));
        x = from_x + v[0];
        y = from_y + v[1];
        break;
      }
      default:
        return;  // librsvg stops at a command it does not know
    }
  }
}

void AddPoints(QStringView points, bool closed, Outline* outline) {
  SvgNumbers numbers(points);
  auto x0 = numbers.Next(), y0 = numbers.Next();
  if (!x0 || !y0) return;
  ++outline->pieces;
  double x = *x0, y = *y0;
  for (;;) {
    auto x1 = numbers.Next(), y1 = numbers.Next();
    if (!x1 || !y1) break;
    outline->Add(Distance(x, y, *x1, *y1), *y1 - y);
    x = *x1;
    y = *y1;
  }
  if (closed) outline->Add(Distance(x, y, *x0, *y0), *y0 - y);
}

double Number(const QXmlStreamAttributes& attributes, QLatin1StringView name) {
  return SvgLength(attributes.value(name), 100).value_or(0);
}

}  // namespace

QStringView PropertyOf(const QXmlStreamAttributes& attributes, QLatin1StringView name) {
  const QStringView style = attributes.value(QLatin1StringView("style"));
  qsizetype at = 0;
  while (at < style.size()) {
    qsizetype end = style.indexOf(u';', at);
    if (end < 0) end = style.size();
    const QStringView declaration = style.mid(at, end - at);
    const qsizetype colon = declaration.indexOf(u':');
    if (colon > 0 && declaration.left(colon).trimmed() == name) return declaration.mid(colon + 1).trimmed();
    at = end + 1;
  }
  return attributes.value(name).trimmed();
}

namespace {

// A pass of cairo's rasteriser over an outline of `pixels` that crosses `rows` rows, into `canvas`: a row
// holds at most as many crossings as it has pixels.
double RasterUnits(double pixels, double rows, QSize canvas) {
  const double crossings = std::min(rows / std::max(canvas.height(), 1), double(canvas.width()));
  return pixels / kPixelsPerUnit + rows * std::log2(2 + crossings) / kSortedRowsPerUnit;
}

// Whether a property names something of the drawing, as url(#...) does: a marker, mask or filter.
bool NamesSomething(QStringView value) { return value.startsWith(u"url(", Qt::CaseInsensitive); }

}  // namespace

SvgPaint PaintOf(const QXmlStreamAttributes& attributes, const SvgPaint& around, double sheet_stroke_width) {
  SvgPaint paint = around;
  const QStringView fill = PropertyOf(attributes, QLatin1StringView("fill"));
  if (!fill.isEmpty() && fill != u"inherit") paint.filled = fill != u"none";
  const QStringView stroke = PropertyOf(attributes, QLatin1StringView("stroke"));
  if (!stroke.isEmpty() && stroke != u"inherit") paint.stroked = stroke != u"none";
  if (auto width = SvgLength(PropertyOf(attributes, QLatin1StringView("stroke-width")), 100)) {
    paint.stroke_width = std::abs(*width);
  }
  paint.stroke_width = std::max(paint.stroke_width, sheet_stroke_width);
  if (sheet_stroke_width > 0) paint.stroked = true;
  const QStringView join = PropertyOf(attributes, QLatin1StringView("stroke-linejoin"));
  if (!join.isEmpty() && join != u"inherit") paint.round_joins = join == u"round";
  const QStringView transform = attributes.value(QLatin1StringView("transform"));
  if (!transform.isEmpty()) {
    // Bounded below too: copies of what is drawn at the smallest scale count as that many times larger.
    paint.stretch = std::clamp(paint.stretch * SvgTransformStretch(transform), 1e-3, 1e12);
    paint.turned = paint.turned || SvgTransformTurns(transform);
  }
  return paint;
}

qint64 ShapeUnits(QStringView name, const QXmlStreamAttributes& attributes, const SvgPaint& paint,
                  double pixels_per_unit, QSize canvas, qint64* vertices) {
  const double scale = std::max(pixels_per_unit * paint.stretch, 1e-12);
  const double diagonal = std::hypot(double(canvas.width()), double(canvas.height()));
  Outline outline;
  outline.longest = diagonal / scale;
  if (name == u"path") {
    AddPath(attributes.value(QLatin1StringView("d")), &outline);
  } else if (name == u"polyline" || name == u"polygon") {
    AddPoints(attributes.value(QLatin1StringView("points")), name == u"polygon", &outline);
  } else if (name == u"line") {
    outline.pieces = 1;
    const double y1 = Number(attributes, QLatin1StringView("y1"));
    const double y2 = Number(attributes, QLatin1StringView("y2"));
    const double x1 = Number(attributes, QLatin1StringView("x1"));
    const double x2 = Number(attributes, QLatin1StringView("x2"));
    outline.Add(Distance(x1, y1, x2, y2), y2 - y1);
  } else if (name == u"rect") {
    outline.pieces = 1;
    const double height = Number(attributes, QLatin1StringView("height"));
    for (int side = 0; side < 2; ++side) {
      outline.Add(Number(attributes, QLatin1StringView("width")), 0);
      outline.Add(height, height);
    }
  } else if (name == u"circle" || name == u"ellipse") {
    const double radius = name == u"circle" ? Number(attributes, QLatin1StringView("r"))
                                            : std::max(std::abs(Number(attributes, QLatin1StringView("rx"))),
                                                       std::abs(Number(attributes, QLatin1StringView("ry"))));
    outline.pieces = 1;
    // Four curves, as librsvg draws it.
    for (int quarter = 0; quarter < 4; ++quarter) outline.Add(std::numbers::pi * radius / 2, radius);
  } else {
    return 0;
  }
  if (vertices != nullptr) *vertices = outline.segments + outline.pieces;
  if (outline.segments == 0) return 0;
  const double edges = outline.length * scale;
  // Turned, a segment's length may become its rise.
  const double rise = (paint.turned ? outline.length : outline.rise) * scale;
  double units = 0;
  if (paint.filled) units += RasterUnits(edges, rise, canvas);
  if (paint.stroked) {
    // Filled as the outline of both sides, a join at every segment's end and a cap at every piece's two ends,
    // each as long and as tall as the stroke is wide (a pixel at least), or half a circle of it round.
    const double width = std::clamp(paint.stroke_width * scale, 1.0, diagonal);
    const double ends = double(outline.segments) * width * (paint.round_joins ? std::numbers::pi / 2 : 1) +
                        2 * double(outline.pieces) * width;
    units += RasterUnits(2 * edges + ends, 2 * rise + ends, canvas);
  }
  const bool marked = NamesSomething(PropertyOf(attributes, QLatin1StringView("marker-start"))) ||
                      NamesSomething(PropertyOf(attributes, QLatin1StringView("marker-mid"))) ||
                      NamesSomething(PropertyOf(attributes, QLatin1StringView("marker-end"))) ||
                      NamesSomething(PropertyOf(attributes, QLatin1StringView("marker")));
  if (marked) units += double(kMarkerUnits) * double(outline.segments + outline.pieces);
  return static_cast<qint64>(std::min(units, 1e15));
}

qint64 EffectUnits(const QXmlStreamAttributes& attributes) {
  qint64 units = 0;
  if (NamesSomething(PropertyOf(attributes, QLatin1StringView("mask")))) units += kMaskUnits;
  if (NamesSomething(PropertyOf(attributes, QLatin1StringView("filter")))) units += kFilterUnits;
  const QStringView opacity = PropertyOf(attributes, QLatin1StringView("opacity"));
  bool read = false;
  const double value = opacity.toDouble(&read);
  if (!opacity.isEmpty() && (!read || value < 1)) units += kLayerUnits;
  return units;
}

qint64 TextUnits(qint64 characters) {
  // Measured with text of ten-point words: a run of 16 000 characters took 1.5 s, and as one word 6.5 s;
  // 400 runs of 1000 characters 5.7 s, and 2000 of 14 characters 0.37 s.
  const double length = double(std::max<qint64>(characters, 0));
  return static_cast<qint64>(std::min(4 * length + length * length / 128, 1e15));
}

}  // namespace skyloom::picture
