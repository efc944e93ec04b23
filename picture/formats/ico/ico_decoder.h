#pragma once

#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/decode_contract.h"

namespace skyloom::picture {

// Whether `data` begins like an ICO or CUR file: a directory of icons after a reserved zero and type 1
// (icon) or 2 (cursor).
[[nodiscard]] bool LooksLikeIco(std::span<const unsigned char> data);

// Decodes the first icon of the ICO or CUR `data`, the one Qt's reader shows too. A PNG icon goes to
// DecodePng; a bitmap icon of 1, 4, 8, 16, 24 or 32 bits is read here, its 32-bit pixels' alpha taken as
// straight alpha (or, when every alpha is zero, its mask used instead), the mask's set bits transparent
// for the other depths, 5-bit channels scaled by ScaleBits. Refuses data that ends before the icon does,
// a damaged directory or bitmap, and an icon whose decoding would need more than kDecodeMemoryLimit,
// counting the `held_bytes` the data already takes in memory.
[[nodiscard]] DecodeOutcome DecodeIco(const DecodeRequest& request);

}  // namespace skyloom::picture
