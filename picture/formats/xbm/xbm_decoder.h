#pragma once

#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/decode_contract.h"

namespace skyloom::picture {

// Whether `data` begins like an XBM picture: a "#define" of a name ending in "_width".
[[nodiscard]] bool LooksLikeXbm(std::span<const unsigned char> data);

// Decodes the XBM `data`, a C source text: the width and height defined, then an array of char (8 pixels
// each) or short (16 pixels each) values, hexadecimal or decimal, laid out in any lines; set bits are
// black, clear ones white. Refuses data that ends before the picture does, a value too large for its type,
// text that is not such an array, and a picture whose decoding would need more than kDecodeMemoryLimit,
// counting what the data already takes in memory.
[[nodiscard]] DecodeOutcome DecodeXbm(const DecodeRequest& request);

}  // namespace skyloom::picture
