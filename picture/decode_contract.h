#pragma once

#include <cstdint>
#include <span>
#include <variant>

#include "picture/load_error.h"
#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/raster.h"

namespace skyloom::picture {

// What every decoder is asked, all of it here: nothing reaches a decoder around the call.
struct DecodeRequest {
  // The file's bytes, whole.
  std::span<const unsigned char> data;
  // What those bytes already take in memory, counted against the budget with the decoder's own estimate.
  std::int64_t held_bytes = 0;
  // The pixels of the area the caller reads, or null when it reads them all (the window shows the area).
  // A decoder that makes only these saves the work of the others; the rest of the area reads as zero.
  const AreaSamples* samples = nullptr;
};

// What a decoder gives back.
struct DecodedPicture {
  // The picture as the area shows it: kAreaWidth x kAreaHeight opaque pixels.
  Raster area;
  // The picture's own size once turned upright, before it was stretched: the file's full size, also when
  // the decoder read a smaller picture (a JPEG at a reduced scale, a camera file's preview). Empty when the
  // file states none.
  PixelSize upright_size;
};

using DecodeOutcome = std::variant<DecodedPicture, LoadError>;

// An area picture the decoder made, or the error for memory that was not there when it is null.
[[nodiscard]] DecodeOutcome Decoded(Raster area, PixelSize upright_size);

}  // namespace skyloom::picture
