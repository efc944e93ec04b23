#pragma once

#include "picture/decode_contract.h"
#include "picture/formats/tiff/tiff_layout.h"

namespace skyloom::picture {

// Decodes the first picture of the TIFF `data` with libtiff (opened on first use), a strip's or a tile's
// rows at a time straight into the resampler, and turns it upright by its orientation tag. Grey, palette
// and RGB pictures of 1 to 16 bits a sample, or of floating-point samples, with or without alpha, in any
// compression libtiff decodes, are shown by the rules of pixel_rules.h; other layouts (CMYK, YCbCr other
// than in JPEG, CIE L*a*b*, planes stored apart) as libtiff's RGBA interface converts them. With
// `request.samples`, rows no made area row draws on are not shown, and strips or tiles stored uncompressed
// that hold none of the needed rows are not read: there is nothing in them to find damaged.
//
// Refuses, before anything is decoded, data cut short before the strips or tiles it lists (truncated),
// strips or tiles that are too few for the rows they state (see CheckTiffBlocks), and a picture whose
// decoding would need more than kDecodeMemoryLimit counting what the data already takes in memory; then
// data libtiff cannot decode, with libtiff's reason, and layouts the decoder does not show (signed samples).
// Nothing libtiff says about the data reaches the terminal.
[[nodiscard]] DecodeOutcome DecodeTiff(const DecodeRequest& request);

}  // namespace skyloom::picture
