#pragma once

#include <QImage>

#include <span>
#include <variant>

#include "picture/picture_loader.h"

namespace skyloom::picture {

// Whether `data` is an SVG drawing: XML text, as it stands or compressed with gzip, whose first element is
// <svg>, after any XML declaration, comments and document type. Any text that starts with an XML
// declaration, a comment or an SVG document type is taken for one too, as Qt's readers would take it.
[[nodiscard]] bool LooksLikeSvg(std::span<const unsigned char> data);

// Draws the SVG `data` straight at kAreaWidth x kAreaHeight, its view box stretched to the area without
// keeping proportions, over black: QImage::Format_RGB32. The drawing never reaches outside itself: images
// it names by file or address are left out, only those it carries inline are drawn. Refuses text that ends
// before the document does, XML or SVG that cannot be read, more than 64 MiB of text, and a drawing whose
// text and elements would take more memory than decoding may; `held_bytes` are already taken by the load.
[[nodiscard]] std::variant<QImage, LoadError> DecodeSvg(std::span<const unsigned char> data, qint64 held_bytes);

}  // namespace skyloom::picture
