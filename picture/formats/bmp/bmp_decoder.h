#pragma once

#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/decode_contract.h"

namespace skyloom::picture {

// Whether `data` is a BMP of 16 or 32 bits a pixel, uncompressed or with channel masks (bit fields):
// the BMPs whose channels may have other widths than 8 bits, which DecodeBitFieldsBmp reads.
[[nodiscard]] bool IsBitFieldsBmp(std::span<const unsigned char> data);

// Decodes such a BMP: each channel of n bits (5-5-5 when a 16-bit picture gives no masks, 8-8-8 for
// 32 bits) scaled to 8 bits by ScaleBits, an alpha mask taken as straight alpha, rows bottom-up or
// top-down. Refuses data that ends before the picture does, masks that are not runs of 1 to 16 bits,
// and a picture whose decoding would need more than kDecodeMemoryLimit, counting the `held_bytes` the
// data already takes in memory.
[[nodiscard]] DecodeOutcome DecodeBitFieldsBmp(const DecodeRequest& request);

}  // namespace skyloom::picture
