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

// The time a shape element (path, polyline, polygon, line, rect, circle, ellipse) takes to fill and stroke
// into `canvas`, `pixels_per_unit` pixels to the drawing's unit, in SvgDrawCount's units (about 4 us
// each); 0 for other elements.
//
// Qt's rasteriser walks the outline of what it fills a pixel at a time, and keeps the crossings of each
// row in order, inserting each where it belongs: so a path that crosses each row many times takes the
// rows it crosses times the crossings of a row. A stroke wider than a pixel is filled as the outline of
// its two sides, its joins and its caps; a thinner one is drawn as a line. Each segment counts at most as
// long as the canvas's diagonal, the most of it that can be drawn. Measured with drawings at 640 x 480,
// one path each: 10 000 separate short strokes 40 px wide took 0.03 s; a stroke of 2000 segments across
// the area, 40 px wide with round joins, 3.1 s, and filled too 3.6 s; a zigzag of 1000 strokes from top
// to bottom 2.9 s, and 1000 from side to side 0.05 s; a chart's line of 20 000 points 0.29 s.
[[nodiscard]] qint64 ShapeUnits(QStringView name, const QXmlStreamAttributes& attributes, const SvgPaint& paint,
                                double pixels_per_unit, QSize canvas);

}  // namespace skyloom::picture
