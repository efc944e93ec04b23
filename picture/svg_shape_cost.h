#pragma once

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
  double stretch = 1;  // pixels to the element's unit, at most, through every transform around it
};

// The paint of an element inside one painted with `around`: its fill, stroke, stroke-width,
// stroke-linejoin and transform, as attributes or in its style attribute. `sheet_stroke_width` is the
// widest stroke a style sheet of the drawing gives, which any shape may take.
[[nodiscard]] SvgPaint PaintOf(const QXmlStreamAttributes& attributes, const SvgPaint& around,
                               double sheet_stroke_width);

// The time a shape element (path, polyline, polygon, line, rect, circle, ellipse) takes to draw into
// `rows` rows of pixels, in SvgDrawCount's units; 0 for other elements.
//
// Qt's rasteriser walks the outline of what it fills, a pixel at a time, keeping each row's crossings in
// order; so its time is the outline's length in pixels, times the crossings of a row when one path crosses
// itself many times. A stroke wider than a pixel is the outline of its two sides and its joins; a thinner
// one is drawn as a line. Each segment counts at most as long as the area's diagonal, which is the most of
// it that can be drawn. Measured with drawings at 640 x 480 (time for one path): 10 000 short strokes
// 40 px wide, 0.03 s in all; one stroke of 250 segments across the area 40 px wide with round joins,
// 0.34 s; 1000, 1.2 s; 2000 filled too, 3.6 s. These count about 2000 units, 85 000, 760 000 and 1.2 million.
[[nodiscard]] qint64 ShapeUnits(QStringView name, const QXmlStreamAttributes& attributes, const SvgPaint& paint,
                                double pixels_per_unit, int rows, double diagonal);

}  // namespace skyloom::picture
