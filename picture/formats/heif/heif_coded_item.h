#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "picture/formats/heif/heif_grid_reader.h"
#include "picture/pipeline/ycbcr_to_rgb.h"

namespace skyloom::picture {

// What a codec is given to decode one picture item, in the order libheif hands it to a decoder: the
// decoder configuration's parameter sets (HEVC) or OBUs (AV1), then the item's own data.
struct HeifCodedItem {
  enum class Codec { kHevc, kAv1 };
  Codec codec = Codec::kHevc;
  // HEVC: each unit of hvcC's arrays, without a size. AV1: av1C's OBUs, when it has them.
  std::vector<std::span<const std::uint8_t>> configuration;
  // The item's data: HEVC units each after its size in four bytes, AV1 whole OBUs. In `joined` when the
  // item lies in more than one extent; otherwise in the file.
  std::span<const std::uint8_t> data;
  std::vector<std::uint8_t> joined;
};

// The coded data of `item`, an 'hvc1' or 'av01' item with its decoder configuration; nothing for other
// items, a configuration that cannot be read, or HEVC units whose sizes are not four bytes long (the only
// size libheif reads).
[[nodiscard]] std::optional<HeifCodedItem> CodedItemOf(const HeifItem& item);

// The matrix and range an nclx colour box among `colour` (colr boxes, headers included) states; nothing
// without one.
[[nodiscard]] std::optional<YCbCrEncoding> NclxEncodingOf(const std::vector<std::span<const unsigned char>>& colour);

// The alpha picture of item `id` in `meta`: the item an 'auxl' reference makes an auxiliary picture of it
// whose auxC names alpha. Null when it has none.
[[nodiscard]] const HeifItem* AlphaItemOf(const HeifMeta& meta, std::uint32_t id);

}  // namespace skyloom::picture
