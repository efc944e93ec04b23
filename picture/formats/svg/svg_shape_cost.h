#pragma once

#include <QSize>
#include <QStringView>
#include <QXmlStreamAttributes>
#include <QtGlobal>

namespace skyloom::picture {

// How a shape is painted, as its element and those around it say: inherited by the elements inside.
struct SvgPaint {
  bool filled = true;
  bool stroked = false;
  double stroke_width = 1;  // in the element's own units
  bool round_joins = false;
  double stretch = 1;   // the most a transform around it lengthens a line
  bool turned = false;  // a transform around it turns or skews lines
};

// The paint of an element inside one painted with `around`: its fill, stroke, stroke-width,
// stroke-linejoin and transform, as attributes or in its style attribute. `sheet_stroke_width` is the
// widest stroke a style sheet of the drawing gives, which any shape may take.
[[nodiscard]] SvgPaint PaintOf(const QXmlStreamAttributes& attributes, const SvgPaint& around,
                               double sheet_stroke_width);

// The time a shape element (path, polyline, polygon, line, rect, circle, ellipse) takes to fill, stroke and
// mark into `canvas`, `pixels_per_unit` pixels to the drawing's unit, in SvgDrawCount's units (about 4 us
// each); 0 for other elements.
//
// cairo's rasteriser walks the outline of what it fills a pixel at a time, and keeps the crossings of each
// row in order, sorting them again where edges cross: so a path crossing each row many times takes the rows
// it crosses times the logarithm of the crossings of a row. A stroke is filled as the outline of its two
// sides, its joins and its caps. Each segment counts at most as long as the canvas's diagonal, the most of it
// that can be drawn. Measured with drawings at 640 x 480, one path each: 3000 segments between random points
// took 0.9 s filled, stroked a pixel wide, or 40 wide with round joins, and 6000 stroked 2.4 s; 3000 from top
// to bottom 0.02 s, their crossings never out of order. A marker is drawn again at every vertex.
// `vertices`, where given, is set to the shape's vertices, where markers are drawn.
[[nodiscard]] qint64 ShapeUnits(QStringView name, const QXmlStreamAttributes& attributes, const SvgPaint& paint,
                                double pixels_per_unit, QSize canvas, qint64* vertices = nullptr);

// The property `name` of an element: its style attribute's, which takes precedence, or its own attribute's.
[[nodiscard]] QStringView PropertyOf(const QXmlStreamAttributes& attributes, QLatin1StringView name);

// What drawing any element with its mask, filter or opacity adds, in the same units: each is drawn apart
// and then put onto what is below it.
[[nodiscard]] qint64 EffectUnits(const QXmlStreamAttributes& attributes);

// The time a run of `characters` characters of a text element takes to lay out and draw, in the same units:
// Pango lays out each run as a whole, in time that grows with the square of its length.
[[nodiscard]] qint64 TextUnits(qint64 characters);

}  // namespace skyloom::picture
