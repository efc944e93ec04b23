#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <span>

namespace skyloom::picture {

// Drawings larger than this, as text, are refused before they are read: librsvg keeps a tree of every
// element, which takes several times the text. The same holds for every drawing a drawing carries.
inline constexpr qsizetype kSvgTextLimit = qsizetype{64} << 20;

// Whether `data` starts as gzip data does: a compressed drawing (.svgz).
[[nodiscard]] bool IsGzip(std::span<const unsigned char> data);

enum class Unpacked { kWhole, kCut, kDamaged };

// The text of a compressed drawing, at most `limit` bytes of it, in `text`.
[[nodiscard]] Unpacked Gunzip(std::span<const unsigned char> data, qsizetype limit, QByteArray* text);

}  // namespace skyloom::picture
