#pragma once

#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/decode_contract.h"

namespace skyloom::picture {

// Whether `data` is a TGA picture: it ends with the TGA footer, or its header's fields are those of a TGA
// picture. An uncompressed TGA without an image ID begins with the same bytes as an ICO or CUR file, so
// this is asked before any other reader guesses from the first bytes.
[[nodiscard]] bool LooksLikeTga(std::span<const unsigned char> data);

// Decodes the TGA `data`: colour-mapped, true-colour and grey pictures, uncompressed or run-length coded,
// in any of the four corners' row orders, the image ID skipped. 5-bit channels are scaled by ScaleBits;
// the alpha channel is used when the header gives the pixels alpha bits (and the extension area, when
// there is one, does not say the alpha is unused), straight unless the extension area says it is
// premultiplied. Refuses data that ends before the picture does, damaged data, and a picture whose
// decoding would need more than kDecodeMemoryLimit, counting what the data already takes.
[[nodiscard]] DecodeOutcome DecodeTga(const DecodeRequest& request);

}  // namespace skyloom::picture
