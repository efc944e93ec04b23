#pragma once

#include <cassert>
#include <cstdint>

#include "picture/pipeline/raster.h"

namespace skyloom::picture {

// The rules every decoder follows, so that the same picture gives the same pixels in any format.
// Each channel is first scaled to 8 bits, then composited over black, both by rounding to nearest.

// A channel value of 0 to `max` (any maximum: 2^n - 1 for a channel of n bits, a netpbm maxval)
// scaled to 0 to 255: round(value x 255 / max). Precondition: 0 < max < 2^24, value <= max.
constexpr std::uint8_t ScaleChannel(std::uint32_t value, std::uint32_t max) {
  assert(max > 0 && max < (1u << 24) && value <= max);
  // value x 255 / max is never exactly halfway unless max is even; halves round up then.
  return static_cast<std::uint8_t>((std::uint64_t{value} * 510 + max) / (std::uint64_t{max} * 2));
}

// A channel of `bits` bits (1 to 16) scaled to 8 bits.
constexpr std::uint8_t ScaleBits(std::uint32_t value, int bits) {
  assert(bits >= 1 && bits <= 16);
  return ScaleChannel(value, (1u << bits) - 1);
}

// A luma sample of `bits` bits (8 to 16) in limited range, where black is 16 and white 235 shifted left
// by bits - 8, scaled to 0 to 255 in full range: round((value - black) x 255 / (white - black)), halves
// up, the samples below black and above white taken as black and white.
constexpr std::uint8_t LimitedLumaToFull(std::uint32_t value, int bits) {
  assert(bits >= 8 && bits <= 16);
  const std::uint32_t black = 16u << (bits - 8);
  const std::uint32_t span = 219u << (bits - 8);
  const std::uint32_t above_black = value <= black ? 0 : value - black;
  return ScaleChannel(above_black < span ? above_black : span, span);
}

// An 8-bit channel `colour` of a pixel with 8-bit opacity `alpha`, shown over black:
// round(colour x alpha / 255). Never halfway, since 255 is odd and the product is whole.
constexpr std::uint8_t OverBlack(std::uint8_t colour, std::uint8_t alpha) {
  return static_cast<std::uint8_t>((unsigned{colour} * alpha + 127) / 255);
}

// A pixel of straight alpha (StraightPixel) as it shows over black, opaque.
constexpr Pixel StraightOverBlack(Pixel pixel) {
  const auto alpha = static_cast<std::uint8_t>(AlphaOf(pixel));
  return OpaquePixel(OverBlack(static_cast<std::uint8_t>(RedOf(pixel)), alpha),
                     OverBlack(static_cast<std::uint8_t>(GreenOf(pixel)), alpha),
                     OverBlack(static_cast<std::uint8_t>(BlueOf(pixel)), alpha));
}

}  // namespace skyloom::picture
