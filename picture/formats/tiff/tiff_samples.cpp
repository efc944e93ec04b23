/*
 * Turns rows of decoded TIFF samples into 8-bit grey or RGB pixels. IsShownLayout is the gate: the
 * constructor and Shown rely on its answer and do not check the layout again. The constructor
 * builds the lookup tables once for the picture, and Shown then picks a fetcher by sample kind and
 * width for each row. ShowRow pairs that fetcher with a way of scaling to 8 bits, and ShowPixels
 * runs the one pixel loop they all share. Rows that already hold the shown bytes skip all of this.
 */
#include "picture/formats/tiff/tiff_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "picture/pipeline/pixel_rules.h"

namespace skyloom::picture {
namespace {

using Colour = TiffSamples::Colour;
using Alpha = TiffSamples::Alpha;
using Kind = TiffSamples::Kind;

constexpr std::uint32_t kSixteenBitMax = 65535;

// A half-precision number, exactly.
float HalfToFloat(std::uint16_t half) {
  // Five exponent bits and ten mantissa bits, under the sign bit. For 0x3C00 the exponent is 15
  // and the mantissa 0, giving 1024 x 2^-10 = 1.
  const unsigned exponent = (half >> 10) & 31u;
  const unsigned mantissa = half & 1023u;
  float value = 0;
  if (exponent == 0) {
    // Zero and the subnormal numbers, which have no implicit leading 1.
    value = std::ldexp(float(mantissa), -24);
  } else if (exponent == 31) {
    value = mantissa != 0 ? NAN : INFINITY;
  } else {
    value = std::ldexp(float(mantissa | 1024u), int(exponent) - 25);
  }
  return (half & 0x8000u) != 0 ? -value : value;
}

// A floating-point sample as a 16-bit one; what is not a number shows as 0.
template <typename Real>
std::uint32_t SixteenBitsOf(Real value) {
  // Written as a negated comparison so that NaN, for which every comparison is false, ends here
  // with zero and the negatives.
  if (!(value > 0)) return 0;
  // Takes infinity too, so lround below gets only finite values between 0 and 1; 0.5 gives
  // 32767.5, which rounds to 32768.
  if (value >= 1) return kSixteenBitMax;
  return std::uint32_t(std::lround(value * Real(kSixteenBitMax)));
}

// The samples of a decoded row by their index in it, as libtiff leaves them: whole bytes and wider values
// in the machine's order, narrower ones packed from the high bit down.
struct PackedSamples {
  int bits;
  std::uint32_t operator()(const unsigned char* row, std::size_t index) const {
    // The widths used here, 1, 2 and 4, divide 8, so a sample never straddles two bytes. With 2
    // bits, index 5 starts at bit 10: byte 1, shifted right by 4.
    const std::size_t bit = index * std::size_t(bits);
    const unsigned shift = 8u - unsigned(bits) - unsigned(bit & 7u);
    return (unsigned{row[bit >> 3]} >> shift) & ((1u << bits) - 1u);
  }
};
struct ByteSamples {
  std::uint32_t operator()(const unsigned char* row, std::size_t index) const { return row[index]; }
};
// Copied out rather than read through a cast pointer, since a row of bytes need not be aligned for
// Stored.
template <typename Stored>
Stored Load(const unsigned char* row, std::size_t index) {
  Stored value;
  std::memcpy(&value, row + index * sizeof(Stored), sizeof(Stored));
  return value;
}
struct ShortSamples {
  std::uint32_t operator()(const unsigned char* row, std::size_t index) const {
    return Load<std::uint16_t>(row, index);
  }
};
struct HalfSamples {
  std::uint32_t operator()(const unsigned char* row, std::size_t index) const {
    return SixteenBitsOf(HalfToFloat(Load<std::uint16_t>(row, index)));
  }
};
struct FloatSamples {
  std::uint32_t operator()(const unsigned char* row, std::size_t index) const {
    return SixteenBitsOf(Load<float>(row, index));
  }
};
struct DoubleSamples {
  std::uint32_t operator()(const unsigned char* row, std::size_t index) const {
    return SixteenBitsOf(Load<double>(row, index));
  }
};

// How a sample value becomes 8 bits: through a table for values of up to 8 bits, by ScaleBits for 16.
struct ThroughTable {
  const std::uint8_t* table;
  std::uint8_t operator()(std::uint32_t value) const { return table[value]; }
};
// Inversion comes before the scaling, on the full 16-bit value.
struct SixteenBitScale {
  bool inverted;
  std::uint8_t operator()(std::uint32_t value) const {
    return ScaleBits(inverted ? kSixteenBitMax - value : value, 16);
  }
};

// The fetcher and scales are template parameters, so the choice of format is made once a row and
// not for each sample. `first` is the index of the pixel's first sample; stepping by
// samples_per_pixel passes over the extra ones.
template <typename Fetch, typename Scale>
void ShowPixels(const unsigned char* row, int width, const TiffSamples& samples, Fetch fetch, Scale colour, Scale alpha,
                const std::uint8_t* palette, unsigned char* out) {
  const std::size_t step = std::size_t(samples.samples_per_pixel);
  const int colours = samples.ColourSamples();
  const int shown = samples.colour == Colour::kPalette ? 3 : colours;
  std::uint8_t channel[3];
  for (std::size_t x = 0, first = 0; x < std::size_t(width); ++x, first += step) {
    if (samples.colour == Colour::kPalette) {
      // The sample is used unscaled as an index, so the palette must have an entry for every value
      // the sample's bits can hold.
      std::memcpy(channel, palette + 3 * std::size_t(fetch(row, first)), 3);
    } else {
      for (int c = 0; c < colours; ++c) channel[c] = colour(fetch(row, first + std::size_t(c)));
    }
    // A premultiplied pixel needs no step here: its colours already are what it shows over black,
    // and its alpha sample is never read.
    if (samples.alpha == Alpha::kStraight) {
      const std::uint8_t opacity = alpha(fetch(row, first + std::size_t(colours)));
      for (int c = 0; c < shown; ++c) channel[c] = OverBlack(channel[c], opacity);
    }
    std::memcpy(out + x * std::size_t(shown), channel, std::size_t(shown));
  }
}

template <typename Fetch>
void ShowRow(const unsigned char* row, int width, const TiffSamples& samples, Fetch fetch, bool sixteen_bits,
             const std::vector<std::uint8_t>& scaled, const std::uint8_t* palette, unsigned char* out) {
  // `scaled` is empty for these samples and must not be touched on this path.
  if (sixteen_bits) {
    const SixteenBitScale colour{samples.colour == Colour::kInvertedGrey};
    ShowPixels(row, width, samples, fetch, colour, SixteenBitScale{false}, palette, out);
  } else {
    // The alpha sample's table follows the colour samples'.
    const std::size_t values = std::size_t{1} << samples.bits;
    ShowPixels(row, width, samples, fetch, ThroughTable{scaled.data()}, ThroughTable{scaled.data() + values}, palette,
               out);
  }
}

}  // namespace

bool IsShownLayout(const TiffSamples& samples) {
  // A premultiplied alpha sample is counted although it is not read: RGB with either alpha needs 4
  // samples.
  const int needed = samples.ColourSamples() + (samples.alpha == Alpha::kNone ? 0 : 1);
  if (samples.samples_per_pixel < needed) return false;
  if (samples.kind == Kind::kFloat) {
    return samples.colour != Colour::kPalette && (samples.bits == 16 || samples.bits == 32 || samples.bits == 64);
  }
  return samples.bits == 1 || samples.bits == 2 || samples.bits == 4 || samples.bits == 8 || samples.bits == 16;
}

TiffShownRows::TiffShownRows(const TiffSamples& samples, int width, std::span<const std::uint16_t> red,
                             std::span<const std::uint16_t> green, std::span<const std::uint16_t> blue)
    : samples_(samples), width_(width) {
  // The sample count must match exactly, since an ignored extra sample would leave gaps between
  // the shown bytes.
  as_stored_ = samples.kind == Kind::kUnsigned && samples.bits == 8 && samples.alpha == Alpha::kNone &&
               ((samples.colour == Colour::kGrey && samples.samples_per_pixel == 1) ||
                (samples.colour == Colour::kRgb && samples.samples_per_pixel == 3));
  if (as_stored_) return;
  const bool narrow = samples.kind == Kind::kUnsigned && samples.bits <= 8;
  if (narrow) {
    const std::uint32_t max = (1u << samples.bits) - 1u;
    // Two tables end to end, colour then alpha, each of 2^bits entries. For 4 bits that is 32
    // entries with alpha from 16 on, the offset ShowRow uses.
    scaled_.resize(2 * (std::size_t{max} + 1));
    for (std::uint32_t value = 0; value <= max; ++value) {
      // Only the colour half is inverted: a 4-bit inverted grey of 3 is scaled as 12, while an
      // alpha of 3 stays 3.
      const std::uint32_t colour = samples.colour == Colour::kInvertedGrey ? max - value : value;
      scaled_[value] = ScaleBits(colour, samples.bits);
      scaled_[max + 1 + value] = ScaleBits(value, samples.bits);
    }
  }
  if (samples.colour == Colour::kPalette) {
    const std::size_t entries = std::size_t{1} << samples.bits;
    // Judged over the three channels together: a single value of 256 or more makes the whole map
    // 16-bit.
    const bool eight_bit_map = std::all_of(red.begin(), red.end(), [](auto v) { return v < 256; }) &&
                               std::all_of(green.begin(), green.end(), [](auto v) { return v < 256; }) &&
                               std::all_of(blue.begin(), blue.end(), [](auto v) { return v < 256; });
    const auto eight_bits = [eight_bit_map](std::uint16_t value) {
      return eight_bit_map ? std::uint8_t(value) : ScaleBits(value, 16);
    };
    palette_.resize(3 * entries);
    for (std::size_t index = 0; index < entries; ++index) {
      palette_[3 * index] = eight_bits(red[index]);
      palette_[3 * index + 1] = eight_bits(green[index]);
      palette_[3 * index + 2] = eight_bits(blue[index]);
    }
  }
  // Three bytes a pixel whatever the colour; grey fills only the first third.
  shown_.resize(std::size_t(width) * 3);
}

// An upper bound, taking the scaling tables at their 8-bit size. An 8-bit palette picture 1000
// wide counts 3000 + 512 + 768 = 4280 bytes.
std::int64_t TiffShownRows::BytesNeeded(const TiffSamples& samples, int width) {
  const std::int64_t palette = samples.colour == Colour::kPalette ? 3 * (std::int64_t{1} << samples.bits) : 0;
  return std::int64_t{width} * 3 + 2 * 256 + palette;
}

// Must agree with the bytes ShowPixels writes for a pixel: one for either grey, three for RGB and
// palette.
AreaResampler::PixelLayout TiffShownRows::LayoutOf(const TiffSamples& samples) {
  return samples.colour == Colour::kGrey || samples.colour == Colour::kInvertedGrey ? AreaResampler::kGrey
                                                                                    : AreaResampler::kRgb;
}

const unsigned char* TiffShownRows::Shown(const unsigned char* row) {
  if (as_stored_) return row;
  const std::uint8_t* palette = palette_.data();
  unsigned char* out = shown_.data();
  if (samples_.kind == Kind::kFloat) {
    switch (samples_.bits) {
      case 16:
        ShowRow(row, width_, samples_, HalfSamples{}, true, scaled_, palette, out);
        break;
      case 32:
        ShowRow(row, width_, samples_, FloatSamples{}, true, scaled_, palette, out);
        break;
      // 64 bits, the only other float width IsShownLayout accepts.
      default:
        ShowRow(row, width_, samples_, DoubleSamples{}, true, scaled_, palette, out);
        break;
    }
  } else if (samples_.bits == 16) {
    ShowRow(row, width_, samples_, ShortSamples{}, true, scaled_, palette, out);
  } else if (samples_.bits == 8) {
    ShowRow(row, width_, samples_, ByteSamples{}, false, scaled_, palette, out);
  } else {
    ShowRow(row, width_, samples_, PackedSamples{samples_.bits}, false, scaled_, palette, out);
  }
  return out;
}

}  // namespace skyloom::picture
