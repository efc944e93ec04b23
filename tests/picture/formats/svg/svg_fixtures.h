#pragma once

#include <QByteArray>
#include <QString>

namespace skyloom::testing {

// A drawing of `body` in the view box `view_box`, with the XML declaration and a comment before it.
[[nodiscard]] QByteArray SvgDrawing(const char* view_box, const QByteArray& body);

// `bytes` as a data: address of `type`, in base64.
[[nodiscard]] QByteArray DataUrl(const QByteArray& bytes, const char* type);

// An <image> over the whole view box `width` x `height`, stretched, of the picture at `address`.
[[nodiscard]] QByteArray ImageOver(int width, int height, const QByteArray& address);

// A drawing that names the picture file `file` (a relative path or any other address), inside a
// drawing inside a drawing, `depth` deep: the innermost one covers its view box with the file's picture
// and then its left half with a blue rectangle (kInnerBlue), and each one around it shows the one inside
// over all of it.
inline constexpr unsigned kInnerBlue = 0xFF2040E0u;
[[nodiscard]] QByteArray NestedDrawingNaming(const QByteArray& file, int depth);

// A 1-bit grey PNG of `side` x `side` black pixels: a few kilobytes for millions of pixels.
[[nodiscard]] QByteArray BlackPng(int side);

// A drawing of `count` inline PNG pictures of `side` x `side` pixels each.
[[nodiscard]] QByteArray InlinePictures(int count, int side);

// Path data of `segments` segments between points spread over a view box of 640 x 480.
[[nodiscard]] QByteArray ScatteredPath(int segments);

// A drawing of one path of `segments` segments between points spread over the whole view box, stroked
// `width` wide with round joins and filled, drawn again by `copies` <use> elements.
[[nodiscard]] QByteArray StrokedPathCopied(int segments, int width, int copies);

// A drawing of `elements` small squares, each blurred `passes` times over the whole area by a filter.
[[nodiscard]] QByteArray BlurredOverTheArea(int elements, int passes);

// Drawings of what SVG as drawing programs and the web write it holds beyond SVG Tiny, each over the whole
// view box 0 0 100 100, stretched to the area.
//
// A radial gradient of `attributes` from red (#FF0000) at its centre to blue (#0000FF) at its radius and
// beyond: at a point a fraction t of the radius from the centre, red 255 (1 - t) and blue 255 t.
[[nodiscard]] QByteArray RadialGradientDrawing(const char* attributes);
// A linear gradient of SVG's defaults, from #2040E0 at the left edge to #E0C020 at the right.
[[nodiscard]] QByteArray LinearGradientDrawing();
// Rectangles styled by a style sheet: the left half by a rule for every rectangle, over its own fill
// attribute (#3040C0); the top right by a class (#C03020); the bottom right by its id, over its class
// (#20B040).
[[nodiscard]] QByteArray StyledDrawing();
// A rectangle of #D0C030 under a mask white over the left half and mid grey (#808080) over the right: the
// left half shows it whole, the right at the grey's luminance, 128/255.
[[nodiscard]] QByteArray MaskedDrawing();

}  // namespace skyloom::testing
