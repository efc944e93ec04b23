#pragma once

#include <QByteArray>
#include <QSize>
#include <QtGlobal>

#include <variant>

#include "picture/load_error.h"

namespace skyloom::picture {

// The most drawing a drawing may ask for, in SvgDrawCount's units, the drawings it carries included: far
// more than drawings of a few hundred thousand plain elements ask for, and refused outright, before
// anything is drawn, so that copies of copies cannot ask for billions.
inline constexpr qint64 kMostDrawUnits = 1'000'000;

// Drawings inside drawings (an <image> of SVG data, holding another) are read to this depth and refused
// deeper; and all of them together may hold this much text, unpacked.
inline constexpr int kMostNesting = 4;
inline constexpr qint64 kMostInnerText = qint64{16} << 20;

// A drawing as the drawing program is given it: nothing in it reaches outside its own bytes, at any depth.
// Elements that name a file or an address are left out, and so are the other references it makes outside
// itself (a template's, a property's url(...), a style sheet's @import), a picture it carries in a format
// librsvg is not to draw or whose size its header does not state, and XInclude. Every drawing it carries is
// made self-contained the same way, counted in the same count and limits, and given the size it is drawn at
// as plain pixels, so that the images librsvg makes of them are as large as counted here; every picture it
// carries is handed over as the type its content shows. The totals cover the drawing and all it carries.
struct SelfContainedSvg {
  QByteArray text;
  QSize drawn_size;            // an inner drawing's, in pixels; for the outer one, the area
  qint64 elements = 0;
  qint64 tree_text = 0;        // the text of every drawing librsvg reads
  bool holds_text = false;     // text elements, which need fonts
  qint64 units = 0;            // SvgDrawCount's
  qint64 images = 0;           // pictures and inner drawings, which librsvg keeps as images
  qint64 image_bytes = 0;      // their pixels as kept
  qint64 largest_image_bytes = 0;
};

// `text` made self-contained (see above), drawn into `canvas` pixels; `depth` is 0 for the file's own
// drawing. Refuses text that is not well-formed XML, or ends early, and a drawing past the count or the
// limits above.
[[nodiscard]] std::variant<SelfContainedSvg, LoadError> MakeSelfContained(const QByteArray& text, QSize canvas,
                                                                          int depth = 0);

// The message for a drawing past kMostDrawUnits.
[[nodiscard]] LoadError TooMuchDrawing();

}  // namespace skyloom::picture
