#pragma once

#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/decode_contract.h"

namespace skyloom::picture {

// Decodes the PNG `data`, interlaced or not, into the picture of the area: kAreaWidth x kAreaHeight,
// opaque pixels, turned upright by the orientation of an eXIf chunk. Every channel is scaled to
// 8 bits by rounding (ScaleBits) and transparent pixels are put over black (OverBlack). Rows go straight
// into the resampler, so a picture that is not interlaced is never in memory whole; an interlaced one is,
// since its rows are complete only after the last pass. Refuses data that ends before the last row, data
// libpng finds damaged, and a picture whose decoding, libpng's row buffers included, would need more than
// kDecodeMemoryLimit counting what the data already takes in memory; the size is read from
// the header and checked before libpng reads it.
//
// The common pictures go through DecodePngStreamed, which gives libpng's pixels in less than half the time;
// libpng decodes the others, and any file the streamed decoder finds damaged, so that its reason is
// libpng's. kLibpngOnly sends every picture to libpng, to compare the two.
enum class PngDecoders { kStreamedWhereItCan, kLibpngOnly };
[[nodiscard]] DecodeOutcome DecodePng(const DecodeRequest& request,
                                      PngDecoders decoders = PngDecoders::kStreamedWhereItCan);

}  // namespace skyloom::picture
