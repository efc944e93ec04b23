#pragma once

#include <libheif/heif.h>

#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <vector>

#include "picture/pipeline/ycbcr_to_rgb.h"

namespace skyloom::picture {

// The planes of a picture libheif has decoded, read where libheif keeps them and converted to RGB a row at a
// time, so that no full-size RGB copy is made.

// One plane of a decoded picture, checked to hold the samples its picture's size needs.
struct Plane {
  const uint8_t* samples = nullptr;
  std::int64_t stride = 0;
  int bits = 8;  // significant bits of a sample: 8 stored in a byte, 9-16 in two
};

// The plane `channel` of `image`, checked to hold `width` x `height` samples of 8 to 16 bits; nothing when
// the image lacks it or it is smaller or stored otherwise.
[[nodiscard]] std::optional<Plane> ReadPlane(const heif_image* image, heif_channel channel, int width, int height);

// The colour planes of a decoded picture and how they turn into RGB: luma and two chroma planes, G, B and
// R as libheif converts them, or grey alone.
struct ColourPlanes {
  enum class Kind { kYCbCr, kRgb, kGrey };
  Kind kind = Kind::kRgb;
  Plane luma;  // green of RGB; the grey
  Plane cb;    // blue of RGB
  Plane cr;    // red of RGB
  int shift_x = 0;  // chroma sample x >> shift_x of a row y >> shift_y
  int shift_y = 0;
  YCbCrToRgb converter;  // for kYCbCr
  // For kRgb and kGrey deeper than 8 bits or grey in limited range: the 8-bit value of every sample, by
  // the depth and range rules of pixel_rules.h; empty when the samples are those values already.
  std::vector<std::uint8_t> to_byte;
};

// The colour planes of `image` for its top-left `width` x `height` pixels, with the converter its colour
// matrix and range call for; nothing for a layout or a matrix that YCbCrToRgb does not take.
[[nodiscard]] std::optional<ColourPlanes> ReadColourPlanes(const heif_image* image, int width, int height);

// Row `y` of the planes' picture as `width` pixels of 8-bit red, green, blue into `rgb`.
void ConvertRow(const ColourPlanes& planes, int y, int width, uint8_t* rgb);

// The 8-bit values of the samples of an alpha plane of `bits` bits, scaled by ScaleBits; empty for 8 bits.
[[nodiscard]] std::vector<std::uint8_t> AlphaBytes(int bits);

// Sample `x` of the alpha plane row `row`, as 8 bits: through `to_byte`, the plane's AlphaBytes.
[[nodiscard]] int AlphaAt(const Plane& alpha, const std::vector<std::uint8_t>& to_byte, const uint8_t* row, int x);

}  // namespace skyloom::picture
