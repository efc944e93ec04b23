#pragma once

#include <libheif/heif.h>

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "picture/formats/heif/decoded_planes.h"

namespace skyloom::picture {

// How the program decodes an AV1 picture.
struct Av1Settings {
  // A frame of more pixels is refused before dav1d makes room for it; 0 allows any number.
  std::uint64_t most_pixels = 0;
  // Data that breaks the standard's rules is refused rather than decoded as well as it goes.
  bool strict = true;
};

// The AV1 data in `chunks`, each of whole OBUs (the decoder configuration's first, then the picture's),
// decoded by dav1d, which needs LoadDav1dLibrary(): one frame at a time, without frame threading, whose
// per-frame buffers cost twice the memory and no time for a single picture (the README's table of the
// code's choices). The first frame, its planes where dav1d keeps them.
[[nodiscard]] std::variant<DecodedPlanes, heif_error> DecodeAv1Planes(
    const std::vector<std::span<const std::uint8_t>>& chunks, const Av1Settings& settings);

}  // namespace skyloom::picture
