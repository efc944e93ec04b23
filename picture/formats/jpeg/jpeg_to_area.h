#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "picture/libraries/jpeg_functions.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/orientation.h"
#include "picture/pipeline/raster.h"

namespace skyloom::picture {

// The JPEG decode itself, without Qt, so that the web page decodes a JPEG to the same pixels: libjpeg at
// the smallest DCT scale that covers the area, the rows stretched to it a strip at a time.

// A DCT scale of the decoder and the size it gives.
struct JpegScale {
  int numerator = 1;
  int denominator = 1;
  PixelSize size;
};

// The smallest scale, at most 1/1, at which a `width` x `height` JPEG still covers `target` in both
// directions; 1/1 when even that does not.
[[nodiscard]] JpegScale ChooseJpegScale(int width, int height, PixelSize target);

// The size a `size` JPEG stored turned by `upright` must be decoded to cover, fitted as `fit` says: for a
// stretch, the stored area size; for a crop, more, since only its middle is shown; for a pad, less.
[[nodiscard]] PixelSize ScaleTarget(PixelSize size, Transformation upright, Fit fit);

// What a decode holds at most besides the stream, told before anything is allocated: the picture's size
// as the stream states it, the decoder's own peak (coefficients, a filtered copy of the stream, a strip),
// and the size of the rows it hands the area resampler (kPixel), empty when it decodes at the area's size.
struct JpegCost {
  PixelSize picture;
  std::int64_t decoder_bytes = 0;
  PixelSize resampled;
};

// Why a stream gave no picture.
struct JpegFailure {
  enum class Kind {
    kDamaged,      // `detail` says what: "a marker segment states a length the file does not have"
    kTruncated,    // the stream has lost its end
    kOutOfMemory,  // an allocation failed within the cost the check let through
    kRefused,      // the caller's cost check said no
  };
  Kind kind;
  std::string detail;
};

// The area picture, upright, and what the stream states.
struct JpegArea {
  Raster area;
  PixelSize stored_size;  // the frame's size
  Transformation upright = Transformation::kNone;
};

// Decodes the JPEG stream `data` at the smallest DCT scale that still covers the picture area once the
// picture stands upright by `upright`, or by the stream's own EXIF orientation when that is none, and
// fits it to the area as `area` asks: the pixels FitToArea makes of the decoded picture, though its rows
// are stretched a strip at a time as they are decoded and never held whole. Refuses a stream that has
// lost its end and one the decoder cannot read as it stands (its warnings about damaged data included).
// `accept_cost` is asked once, before anything large is allocated; a false stops the decode (kRefused).
// `jpeg` holds libjpeg's functions.
[[nodiscard]] std::variant<JpegArea, JpegFailure> DecodeJpegToArea(
    std::span<const unsigned char> data, const AreaRequest& area, std::optional<Transformation> upright,
    const std::function<bool(const JpegCost&)>& accept_cost, const JpegFunctions& jpeg);

}  // namespace skyloom::picture
