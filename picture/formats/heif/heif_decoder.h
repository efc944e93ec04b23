#pragma once

#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/decode_contract.h"
#include "picture/formats/heif/heif_grid_reader.h"

namespace skyloom::picture {

// Whether `data` starts as a HEIF file: HEIC, AVIF and their relatives, by the brands of its type box.
[[nodiscard]] bool LooksLikeHeif(std::span<const unsigned char> data);

// The ways a HEIF picture is decoded: a grid of HEVC tiles a tile row at a time, and a single coded picture,
// by the program's own decoders and fitted to the area from their planes (see PlanesToArea); anything else
// by libheif to RGB.
enum class HeifWay { kTileRows, kCodedPlanes, kLibheif };

// The way DecodeHeif takes for a file whose meta box reads as `meta` (nothing when it does not read) and
// whose primary picture libheif gives as `size` once upright, with or without alpha. A picture whose
// planes then come in a layout PlanesToArea does not convert (a colour matrix YCbCrToRgb does not take), or
// that the program's decoders fail on, goes to libheif after all.
[[nodiscard]] HeifWay HeifWayFor(const std::optional<HeifMeta>& meta, PixelSize size, bool has_alpha);

// Decodes the primary picture of the HEIF `data` with libheif, turned and mirrored as the file states,
// and fits it to the area: kAreaWidth x kAreaHeight opaque pixels, transparent pixels over black.
// Refuses data that ends before the picture does, that libheif cannot decode, and a picture whose decoding
// would need more than kDecodeMemoryLimit, counting what the data already takes in memory.
// The way it is decoded is HeifWayFor's.
[[nodiscard]] DecodeOutcome DecodeHeif(const DecodeRequest& request);

}  // namespace skyloom::picture
