#pragma once


#include <span>
#include <variant>

#include "picture/decode_contract.h"

namespace skyloom::picture {

// Whether `data` is an SVG drawing: XML text, as it stands or compressed with gzip, whose first element is
// <svg>, after any XML declaration, comments and document type. Any text that starts with an XML
// declaration, a comment or an SVG document type is taken for one too, as Qt's readers would take it.
[[nodiscard]] bool LooksLikeSvg(std::span<const unsigned char> data);

// Draws the SVG `data` straight at kAreaWidth x kAreaHeight, its view box stretched to the area without
// keeping proportions, over black: QImage::Format_RGB32. The drawing never reaches outside itself, at any
// depth: images it names by file or address are left out, only those it carries inline are drawn, and
// drawings it carries inline are made self-contained as it is (see svg_self_contained.h). Refuses text that
// ends before the document does, XML or SVG that cannot be read, more than 64 MiB of text, a drawing past
// its count of drawing, and one whose text, elements and inline pictures would take more memory than
// decoding may; `held_bytes` are already taken by the load. The drawing program is held to that memory
// and to a few seconds (see svg_renderer.h).
[[nodiscard]] DecodeOutcome DecodeSvg(const DecodeRequest& request);

}  // namespace skyloom::picture
