#pragma once

#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/decode_contract.h"

namespace skyloom::picture {

// Whether `data` starts as a JPEG XL file, bare code stream or container.
[[nodiscard]] bool LooksLikeJxl(std::span<const unsigned char> data);

// Decodes the JPEG XL `data` with libjxl and fits its first frame to the area upright, as its orientation
// says: kAreaWidth x kAreaHeight opaque pixels, transparent pixels over black. Decoding stops at the
// first progressive step whose detail still covers the area (the 1:8 DC image of a picture of 5120 x 3840
// or more, the early passes of one stored in passes), so that only the detail the area shows is decoded.
// Refuses data that ends before that step, that libjxl cannot decode, and a picture whose decoding would
// need more than kDecodeMemoryLimit, counting what the data already takes in memory.
[[nodiscard]] DecodeOutcome DecodeJxl(const DecodeRequest& request);

}  // namespace skyloom::picture
