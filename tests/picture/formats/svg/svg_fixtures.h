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

// A drawing of one path of `segments` segments between points spread over the whole view box, stroked
// `width` wide with round joins and filled, drawn again by `copies` <use> elements.
[[nodiscard]] QByteArray StrokedPathCopied(int segments, int width, int copies);

}  // namespace skyloom::testing
