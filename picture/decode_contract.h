#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "picture/load_error.h"
#include "picture/pipeline/area_resampler.h"
#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/raster.h"

namespace skyloom::picture {

// What every decoder is asked, all of it here: nothing reaches a decoder around the call.
struct DecodeRequest {
  // The file's bytes, whole.
  std::span<const unsigned char> data;
  // What those bytes already take in memory, counted against the budget with the decoder's own estimate.
  std::int64_t held_bytes = 0;
  // What the caller asks of the area: the pixels it reads (a decoder that makes only those saves the work
  // of the others; the rest of the area reads as zero) and how the picture is fitted to it. A decoder
  // hands both to the pipeline (AreaResampler's area constructor, or FitWholePicture) and need not look inside.
  AreaRequest area;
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

// What a decode holds at most besides its data, as the decoder declares it before it allocates anything.
struct DecodeCost {
  // The picture's size as the file states it, for the sentence that refuses it.
  PixelSize picture;
  // What the decoder holds of its own at its peak: the library's buffers, a whole picture it decodes into.
  std::int64_t decoder_bytes = 0;
  // The size and layout of the rows it gives the area resampler; empty when it makes the area itself.
  PixelSize resampled;
  AreaResampler::PixelLayout layout = AreaResampler::kPixel;
};

// Everything a decode of `cost` holds: the data's `held_bytes`, the decoder's own, and the pipeline's (the
// resampler and the copy that turns the area upright). Any part past the memory limit gives more than it.
[[nodiscard]] std::int64_t DecodeCostBytes(std::int64_t held_bytes, const DecodeCost& cost);

// The one memory check of a decode, made before the decoder allocates anything: a too-large error when
// DecodeCostBytes is more than the limit; otherwise the bytes are held from the process's budget until the
// load ends (see CheckDecodeMemory).
[[nodiscard]] std::optional<LoadError> CheckDecodeCost(const DecodeRequest& request, const DecodeCost& cost);

// An area picture the decoder made, or the error for memory that was not there when it is null.
[[nodiscard]] DecodeOutcome Decoded(Raster area, PixelSize upright_size);

}  // namespace skyloom::picture
