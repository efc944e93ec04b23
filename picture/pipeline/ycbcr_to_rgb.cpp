/*
 * Turns rows of luma and chroma samples, 8 to 16 bits deep, into 8-bit RGB triples. For picks the
 * channel factors once from the matrix code and keeps them with the depth and range; both
 * ConvertRow overloads then hand byte or word samples to one template, which only reads that
 * state. The arithmetic runs at the picture's own depth, and each channel is cut to 8 bits last.
 */
#include "picture/pipeline/ycbcr_to_rgb.h"

#include <algorithm>
#include <cmath>

namespace skyloom::picture {
namespace {

// libheif's factors for limited-range samples, kept as it has them so that the colours agree with its own
// conversion (255 / 219 and 255 / 224 would differ by one at the top of the range).
constexpr float kLimitedLumaScale = 1.1689f;
constexpr float kLimitedChromaScale = 1.1429f;

// Rounds half up and clips to [0, most], as libheif does before cutting a deep sample to 8 bits.
int RoundAndClip(float value, int most) {
  const long rounded = static_cast<long>(value + 0.5f);
  return static_cast<int>(std::clamp<long>(rounded, 0, most));
}

}  // namespace

std::optional<YCbCrToRgb> YCbCrToRgb::For(YCbCrEncoding encoding, int bits) {
  if (bits < 8 || bits > 16) return std::nullopt;
  YCbCrToRgb converter;
  converter.full_range_ = encoding.full_range;
  converter.bits_ = bits;
  float kr = 0.0f;
  float kb = 0.0f;
  switch (encoding.matrix_coefficients) {
    // The planes hold the colours themselves here, so this returns before any factor is set;
    // Convert has to test gbr_ before it uses them.
    case 0:
      converter.gbr_ = true;
      return converter;
    case 1:
      kr = 0.2126f, kb = 0.0722f;
      break;
    case 4:
      kr = 0.30f, kb = 0.11f;
      break;
    case 7:
      kr = 0.212f, kb = 0.087f;
      break;
    case 9:
    case 10:
      // libheif reads the constant-luminance variant as the plain one.
      kr = 0.2627f, kb = 0.0593f;
      break;
    case 2:
    case 5:
    case 6:
      break;
    default:
      return std::nullopt;
  }
  // Codes 2, 5 and 6 leave kr at zero, which selects these fixed factors; a new matrix case must
  // set a non-zero kr to reach the formulas.
  if (kr == 0.0f) {
    // BT.601, with the factors libheif writes out rather than works out.
    converter.red_from_cr_ = 1.402f;
    converter.green_from_cb_ = -0.344136f;
    converter.green_from_cr_ = -0.714136f;
    converter.blue_from_cb_ = 1.772f;
  } else {
    converter.red_from_cr_ = 2 * (-kr + 1);
    // The divisor is minus green's weight, so both green factors come out negative: for code 1, 2
    // * 0.0722 * 0.9278 / -0.7152 is about -0.187.
    converter.green_from_cb_ = 2 * kb * (-kb + 1) / (kb + kr - 1);
    converter.green_from_cr_ = 2 * kr * (-kr + 1) / (kb + kr - 1);
    converter.blue_from_cb_ = 2 * (-kb + 1);
  }
  return converter;
}

void YCbCrToRgb::ConvertRow(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int width,
                            int chroma_shift, std::uint8_t* rgb) const {
  Convert(luma, cb, cr, width, chroma_shift, rgb);
}

void YCbCrToRgb::ConvertRow(const std::uint16_t* luma, const std::uint16_t* cb, const std::uint16_t* cr, int width,
                            int chroma_shift, std::uint8_t* rgb) const {
  Convert(luma, cb, cr, width, chroma_shift, rgb);
}

template <typename Sample>
void YCbCrToRgb::Convert(const Sample* luma, const Sample* cb, const Sample* cr, int width, int chroma_shift,
                         std::uint8_t* rgb) const {
  const int most = (1 << bits_) - 1;
  const int drop = bits_ - 8;
  const float limited_offset = float(16 << drop);
  if (gbr_) {
    for (int x = 0; x < width; ++x, rgb += 3) {
      int red = cr[x >> chroma_shift];
      int green = luma[x];
      int blue = cb[x >> chroma_shift];
      if (!full_range_) {
        red = RoundAndClip((float(red) - limited_offset) * kLimitedChromaScale, most);
        green = RoundAndClip((float(green) - limited_offset) * kLimitedLumaScale, most);
        blue = RoundAndClip((float(blue) - limited_offset) * kLimitedChromaScale, most);
      }
      // A 16-bit word can hold more than the stated depth: without the min, 1024 at 10 bits would
      // shift to 256 and wrap to 0.
      rgb[0] = static_cast<std::uint8_t>(std::min(red, most) >> drop);
      rgb[1] = static_cast<std::uint8_t>(std::min(green, most) >> drop);
      rgb[2] = static_cast<std::uint8_t>(std::min(blue, most) >> drop);
    }
    return;
  }
  // The chroma midpoint, 512 at 10 bits: a sample equal to it adds nothing, leaving all three
  // channels at the luma value.
  const int half = 1 << (bits_ - 1);
  for (int x = 0; x < width; ++x, rgb += 3) {
    float y = float(luma[x]);
    float blue_difference = float(int(cb[x >> chroma_shift]) - half);
    float red_difference = float(int(cr[x >> chroma_shift]) - half);
    if (!full_range_) {
      // At 8 bits, luma 235 gives 219 * 1.1689 = 255.99, which rounds to 256 and is clipped to
      // 255; luma below 16 turns negative and ends at 0.
      y = (y - limited_offset) * kLimitedLumaScale;
      blue_difference *= kLimitedChromaScale;
      red_difference *= kLimitedChromaScale;
    }
    rgb[0] = static_cast<std::uint8_t>(RoundAndClip(y + red_from_cr_ * red_difference, most) >> drop);
    rgb[1] = static_cast<std::uint8_t>(
        RoundAndClip(y + green_from_cb_ * blue_difference + green_from_cr_ * red_difference, most) >> drop);
    rgb[2] = static_cast<std::uint8_t>(RoundAndClip(y + blue_from_cb_ * blue_difference, most) >> drop);
  }
}

}  // namespace skyloom::picture
