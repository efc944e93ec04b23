#pragma once

#include <cstdint>
#include <span>
#include <variant>

#include <tiffio.h>

#include "picture/formats/tiff/tiff_samples.h"
#include "picture/load_error.h"
#include "picture/pipeline/orientation.h"

namespace skyloom::picture {

// What the first directory of a TIFF file says about its picture, and how the decoder reads it.
struct TiffDirectory {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t compression = COMPRESSION_NONE;
  std::uint16_t bits = 1;
  std::uint16_t samples_per_pixel = 1;
  bool tiled = false;
  std::uint32_t rows_per_strip = 0;  // of a picture in strips, at most its height
  std::uint32_t tile_width = 0;      // of a tiled one
  std::uint32_t tile_height = 0;
  bool reversed_bits = false;  // each byte's bits stored from the low one, which libtiff reverses in a copy
  Transformation upright = Transformation::kNone;

  // How the picture is read: its samples turned into shown pixels by the decoder (TiffShownRows), or, for
  // the layouts libtiff's RGBA interface converts (CMYK, YCbCr without JPEG, CIE L*a*b*, planes
  // stored apart), as that interface gives them: red, green, blue and alpha bytes, premultiplied.
  enum class Reader { kShownRows, kRgba };
  Reader reader = Reader::kRgba;
  TiffSamples samples;                              // for kShownRows
  std::span<const std::uint16_t> red, green, blue;  // a palette's colour map, held by libtiff
};

// The directory of the open `tiff`, or the reason its picture cannot be shown. A YCbCr picture in JPEG
// strips or tiles is set to be decoded to RGB by libjpeg, as libtiff's RGBA interface would.
[[nodiscard]] std::variant<TiffDirectory, LoadError> ReadTiffDirectory(TIFF* tiff);

}  // namespace skyloom::picture
