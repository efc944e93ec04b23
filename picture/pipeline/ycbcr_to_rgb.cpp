#include "picture/pipeline/ycbcr_to_rgb.h"

#include <algorithm>
#include <cmath>

namespace skyloom::picture {
namespace {

// libheif's factors for limited-range samples, kept as it has them so that the colours agree with its own
// conversion (255 / 219 and 255 / 224 would differ by one at the top of the range).
constexpr float kLimitedLumaScale = 1.1689f;
constexpr float kLimitedChromaScale = 1.1429f;

// Rounds half up and clips to [0, most], as libheif does a converted sample.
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
  // BT.601's factors too are worked out from Kr and Kb, as libheif's conversion to RGB works them out
  // (written out as 1.402, -0.344136 ..., they differ in the last bit and give a level less now and then).
  float kr = 0.299f;
  float kb = 0.114f;
  switch (encoding.matrix_coefficients) {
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
  converter.red_from_cr_ = 2 * (-kr + 1);
  converter.green_from_cb_ = 2 * kb * (-kb + 1) / (kb + kr - 1);
  converter.green_from_cr_ = 2 * kr * (-kr + 1) / (kb + kr - 1);
  converter.blue_from_cb_ = 2 * (-kb + 1);
  return converter;
}

YCbCrToRgb::Colour YCbCrToRgb::UnclippedColour(float luma, float cb, float cr) const {
  const float limited_offset = float(16 << (bits_ - 8));
  if (gbr_) {
    if (full_range_) return {cr, luma, cb};
    return {(cr - limited_offset) * kLimitedChromaScale, (luma - limited_offset) * kLimitedLumaScale,
            (cb - limited_offset) * kLimitedChromaScale};
  }
  const float half = float(1 << (bits_ - 1));
  float y = luma;
  float blue_difference = cb - half;
  float red_difference = cr - half;
  if (!full_range_) {
    y = (y - limited_offset) * kLimitedLumaScale;
    blue_difference *= kLimitedChromaScale;
    red_difference *= kLimitedChromaScale;
  }
  return {y + red_from_cr_ * red_difference, y + green_from_cb_ * blue_difference + green_from_cr_ * red_difference,
          y + blue_from_cb_ * blue_difference};
}

YCbCrToRgb::Rgb YCbCrToRgb::Convert(float luma, float cb, float cr) const {
  const int most = (1 << bits_) - 1;
  const Colour colour = UnclippedColour(luma, cb, cr);
  return {RoundAndClip(colour.red, most), RoundAndClip(colour.green, most), RoundAndClip(colour.blue, most)};
}

YCbCrToRgb::LumaRange YCbCrToRgb::UnclippedLuma(float cb, float cr) const {
  const float most = float((1 << bits_) - 1);
  const float offset = full_range_ ? 0.0f : float(16 << (bits_ - 8));
  const float scale = full_range_ ? 1.0f : kLimitedLumaScale;
  // Each channel is scale x (luma - offset) plus what chroma adds (for G, B and R planes, only green takes
  // luma); at luma = offset it is what chroma adds alone.
  const Colour added = UnclippedColour(offset, cb, cr);
  LumaRange range{offset + (0.0f - added.green) / scale, offset + (most - added.green) / scale};
  if (gbr_) {
    const bool inside = added.red >= 0.0f && added.red <= most && added.blue >= 0.0f && added.blue <= most;
    return inside ? range : LumaRange{1.0f, 0.0f};
  }
  for (const float channel : {added.red, added.blue}) {
    range.low = std::max(range.low, offset + (0.0f - channel) / scale);
    range.high = std::min(range.high, offset + (most - channel) / scale);
  }
  return range;
}

}  // namespace skyloom::picture
