#pragma once

#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/decode_contract.h"

namespace skyloom::picture {

// Whether `data` begins like a netpbm picture: "P1" to "P6" and then white space or a comment.
[[nodiscard]] bool LooksLikeNetpbm(std::span<const unsigned char> data);

// Decodes the first picture of the netpbm `data`: PBM, PGM or PPM, plain (text) or raw, with any maxval
// from 1 to 65535, each sample scaled to 8 bits by ScaleChannel. Refuses data that ends before the
// picture does, a sample above the maxval, a malformed header, and a picture whose decoding would need
// more than kDecodeMemoryLimit, counting what the data already takes in memory.
[[nodiscard]] DecodeOutcome DecodeNetpbm(const DecodeRequest& request);

}  // namespace skyloom::picture
