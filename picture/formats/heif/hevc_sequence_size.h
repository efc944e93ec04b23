#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace skyloom::picture {

// The size of the pictures an HEVC sequence parameter set announces: coded, and shown once the
// conformance window is cropped off.
struct HevcSequenceSize {
  std::uint32_t coded_width = 0;
  std::uint32_t coded_height = 0;
  std::uint64_t shown_width = 0;
  std::uint64_t shown_height = 0;
};

// Whether `unit`, its two header bytes first, is a sequence parameter set of the base layer, the only layer
// decoded.
[[nodiscard]] bool IsBaseSequenceParameterSet(std::span<const std::uint8_t> unit);

// Read from a whole sequence parameter set unit, its two header bytes first, before any decoder makes room
// for a picture of that size; nothing when the unit is not one of the base layer's or ends before its
// size does.
[[nodiscard]] std::optional<HevcSequenceSize> HevcSequenceSizeOf(std::span<const std::uint8_t> unit);

}  // namespace skyloom::picture
