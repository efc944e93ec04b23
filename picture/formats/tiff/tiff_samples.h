#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "picture/pipeline/area_resampler.h"

namespace skyloom::picture {

// How the samples of a TIFF picture lie in the rows libtiff decodes, for the layouts the decoder turns into
// shown pixels itself: one plane of grey, palette indices or RGB, with or without an alpha sample.
struct TiffSamples {
  enum class Colour {
    kGrey,          // 0 is black
    kInvertedGrey,  // 0 is white
    kPalette,       // indices into a colour map of 16-bit values
    kRgb,
  };
  enum class Alpha { kNone, kStraight, kPremultiplied };
  // Unsigned integers of 1, 2, 4, 8 or 16 bits, or floating-point numbers of 16, 32 or 64 bits from 0 to 1.
  enum class Kind { kUnsigned, kFloat };

  Colour colour = Colour::kRgb;
  Alpha alpha = Alpha::kNone;
  Kind kind = Kind::kUnsigned;
  int bits = 8;
  // Every sample of a pixel, the colour samples first, the alpha sample right after them, any others after
  // that (ignored).
  int samples_per_pixel = 3;

  [[nodiscard]] int ColourSamples() const { return colour == Colour::kRgb ? 3 : 1; }
};

// Whether `samples` is a layout TiffShownRows reads: its bits and kind, and enough samples a pixel.
[[nodiscard]] bool IsShownLayout(const TiffSamples& samples);

// Turns the decoded rows of a picture `width` pixels wide into the pixels they show, by the rules of
// pixel_rules.h: every sample scaled to 8 bits by rounding, a floating-point one first to 16 bits by
// rounding round(clamp(v, 0, 1) x 65535); a straight pixel then put over black, a premultiplied one taken
// as its colours hold it. Grey is shown as one byte a pixel, any other colour as three.
class TiffShownRows {
 public:
  // Precondition: IsShownLayout(samples); for a palette, `red`, `green` and `blue` hold 2^bits entries.
  // A colour map whose every value is below 256 is one written with 8-bit values, and is taken so.
  TiffShownRows(const TiffSamples& samples, int width, std::span<const std::uint16_t> red = {},
                std::span<const std::uint16_t> green = {}, std::span<const std::uint16_t> blue = {});

  // The bytes these rows take besides the decoded row: a shown row and the tables, at most.
  [[nodiscard]] static std::int64_t BytesNeeded(const TiffSamples& samples, int width);

  // How the shown rows of `samples` hold their pixels.
  [[nodiscard]] static AreaResampler::PixelLayout LayoutOf(const TiffSamples& samples);

  // The pixels the decoded `row` shows, in LayoutOf(samples): `row` itself when it already holds them (8-bit grey
  // or RGB without alpha), otherwise a row of this object's, valid until the next call.
  [[nodiscard]] const unsigned char* Shown(const unsigned char* row);

 private:
  TiffSamples samples_;
  int width_;
  bool as_stored_;
  std::vector<std::uint8_t> scaled_;   // 8-bit value of each sample value, for up to 8 bits
  std::vector<std::uint8_t> palette_;  // red, green and blue of each index
  std::vector<unsigned char> shown_;
};

}  // namespace skyloom::picture
