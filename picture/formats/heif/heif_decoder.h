#pragma once

#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/decode_contract.h"

namespace skyloom::picture {

// Whether `data` starts as a HEIF file: HEIC, AVIF and their relatives, by the brands of its type box.
[[nodiscard]] bool LooksLikeHeif(std::span<const unsigned char> data);

// How a grid picture (a phone's HEIC, made of tiles) is decoded: a tile row at a time by the loader, or
// whole by libheif, which makes the full-size picture first (kept for comparison).
enum class HeifGrids { kTileRows, kWhole };

// Decodes the primary picture of the HEIF `data` with libheif, turned and mirrored as the file states,
// and fits it to the area: kAreaWidth x kAreaHeight opaque pixels, transparent pixels over black.
// Refuses data that ends before the picture does, that libheif cannot decode, and a picture whose decoding
// would need more than kDecodeMemoryLimit, counting what the data already takes in memory.
// A grid of HEVC tiles is decoded as `grids` says; one with anything unusual (see ReadHeifGrid) whole.
[[nodiscard]] DecodeOutcome DecodeHeif(const DecodeRequest& request, HeifGrids grids = HeifGrids::kTileRows);

}  // namespace skyloom::picture
