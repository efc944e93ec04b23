#include "picture/pipeline/planes_to_area.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "picture/pipeline/pixel_rules.h"

namespace skyloom::picture {
namespace {

using SampleType = AreaResampler::SampleType;
using PlaneLayout = AreaResampler::PlaneLayout;

SampleType StoredType(int bits) { return bits > 8 ? SampleType::kWord : SampleType::kByte; }

bool Enlarges(PixelSize picture, PixelSize target) {
  return target.width() > picture.width() || target.height() > picture.height();
}

// The planes' layouts in the order PlanesToArea keeps them when it shrinks them: luma, then chroma, then
// alpha. With straight alpha every plane is a row of floats, each sample times its pixel's opacity, chroma
// repeated over its pixels to be multiplied by each one's.
std::vector<PlaneLayout> LayoutsOf(const PlaneFormat& format) {
  const bool straight_alpha = format.alpha_bits > 0 && !format.premultiplied;
  const bool colour = format.colour == PlaneFormat::Colour::kYCbCr;
  if (straight_alpha) return std::vector<PlaneLayout>(colour ? 4 : 2, PlaneLayout{SampleType::kFloat, 0, 0});
  std::vector<PlaneLayout> layouts{PlaneLayout{StoredType(format.bits), 0, 0}};
  if (colour) {
    const PlaneLayout chroma{StoredType(format.bits), format.chroma_shift_x, format.chroma_shift_y};
    layouts.insert(layouts.end(), {chroma, chroma});
  }
  return layouts;
}

// Every value of `bits` bits as 8 bits by `rule`; a table, so that a pixel costs a load a channel.
template <typename Rule>
std::vector<std::uint8_t> ByteTable(int bits, Rule rule) {
  std::vector<std::uint8_t> table(std::size_t{1} << bits);
  for (std::uint32_t value = 0; value < table.size(); ++value) table[value] = rule(value);
  return table;
}

// Rounds half up and clips to [0, most], as a converted colour is.
int RoundAndClip(float value, int most) { return std::clamp(int(value + 0.5f), 0, most); }

int SampleAt(const void* row, int x, int bits) {
  return bits > 8 ? static_cast<const std::uint16_t*>(row)[x] : static_cast<const std::uint8_t*>(row)[x];
}

}  // namespace

bool PlanesToArea::Converts(const PlaneFormat& format) {
  if (format.bits < 8 || format.bits > 16 || format.alpha_bits < 0 || format.alpha_bits > 16) return false;
  if (format.colour == PlaneFormat::Colour::kGrey) return true;
  if (format.chroma_shift_x < 0 || format.chroma_shift_x > 1 || format.chroma_shift_y < 0 ||
      format.chroma_shift_y > format.chroma_shift_x) {
    return false;
  }
  return YCbCrToRgb::For(format.encoding, format.bits).has_value();
}

std::int64_t PlanesToArea::BytesNeeded(PixelSize picture, PixelSize target, const PlaneFormat& format) {
  const std::int64_t tables = (std::int64_t{1} << format.bits) + (std::int64_t{1} << std::max(format.alpha_bits, 0));
  if (Enlarges(picture, target)) {
    return AreaResampler::BytesNeeded(picture, target, AreaResampler::kRgb) + std::int64_t{picture.width()} * 3 + tables;
  }
  std::int64_t bytes = std::int64_t{target.width()} * target.height() * std::int64_t{sizeof(Pixel)} + tables;
  const std::vector<PlaneLayout> layouts = LayoutsOf(format);
  for (const PlaneLayout& layout : layouts) bytes += AreaResampler::BytesNeeded(picture, target, layout);
  return bytes + std::int64_t{picture.width()} * std::int64_t(layouts.size()) * std::int64_t{sizeof(float)};
}

PlanesToArea::PlanesToArea(PixelSize picture, PixelSize target, const PlaneFormat& format, const TargetRows& made)
    : picture_(picture), target_(target), format_(format), made_(made), converts_pixels_(Enlarges(picture, target)) {
  assert(Converts(format));
  if (format.colour == PlaneFormat::Colour::kYCbCr) converter_ = YCbCrToRgb::For(format.encoding, format.bits);
  try {
    if (converts_pixels_) {
      planes_.emplace_back(picture, target, AreaResampler::kRgb, made);
      if (!planes_.back().IsValid()) return;
      rgb_.resize(std::size_t(picture.width()) * 3);
    } else {
      const std::vector<PlaneLayout> layouts = LayoutsOf(format);
      planes_.reserve(layouts.size());
      for (const PlaneLayout& layout : layouts) {
        planes_.emplace_back(picture, target, layout, made);
        if (!planes_.back().IsValid()) return;
      }
      if (StraightAlpha()) weighted_.resize(std::size_t(picture.width()) * layouts.size());
    }
    const int bits = format.bits;
    if (format.colour == PlaneFormat::Colour::kGrey && !format.encoding.full_range) {
      colour_bytes_ = ByteTable(bits, [bits](std::uint32_t value) { return LimitedLumaToFull(value, bits); });
    } else if (bits > 8) {
      colour_bytes_ = ByteTable(bits, [bits](std::uint32_t value) { return ScaleBits(value, bits); });
    }
    const int alpha_bits = format.alpha_bits;
    if (StraightAlpha() && alpha_bits != 8) {
      alpha_bytes_ = ByteTable(alpha_bits, [alpha_bits](std::uint32_t value) { return ScaleBits(value, alpha_bits); });
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  valid_ = true;
}

bool PlanesToArea::IsValid() const { return valid_; }

void PlanesToArea::AddRow(int y, const void* luma, const void* cb, const void* cr, const void* alpha) {
  if (!valid_) return;
  if (converts_pixels_) {
    AddConvertedRow(luma, cb, cr, alpha);
    return;
  }
  if (StraightAlpha()) {
    AddStraightAlphaRow(luma, cb, cr, alpha);
    return;
  }
  const auto add = [](AreaResampler& plane, const void* row) {
    if (plane.NeedsNextRow()) {
      plane.AddRow(row);
    } else {
      plane.SkipRow();
    }
  };
  add(planes_[0], luma);
  // A chroma row is added with the first picture row it stands for.
  if (planes_.size() == 3 && (y & ((1 << format_.chroma_shift_y) - 1)) == 0) {
    add(planes_[1], cb);
    add(planes_[2], cr);
  }
}

void PlanesToArea::AddConvertedRow(const void* luma, const void* cb, const void* cr, const void* alpha) {
  AreaResampler& resampler = planes_[0];
  if (!resampler.NeedsNextRow()) {
    resampler.SkipRow();
    return;
  }
  const int bits = format_.bits;
  const bool straight_alpha = StraightAlpha();
  std::uint8_t* out = rgb_.data();
  for (int x = 0; x < picture_.width(); ++x, out += 3) {
    const int value = SampleAt(luma, x, bits);
    if (converter_) {
      const int chroma_x = x >> format_.chroma_shift_x;
      const YCbCrToRgb::Rgb rgb =
          converter_->Convert(float(value), float(SampleAt(cb, chroma_x, bits)), float(SampleAt(cr, chroma_x, bits)));
      out[0] = ColourByte(rgb.red);
      out[1] = ColourByte(rgb.green);
      out[2] = ColourByte(rgb.blue);
    } else {
      out[0] = out[1] = out[2] = ColourByte(value);
    }
    if (straight_alpha) {
      const int stored = SampleAt(alpha, x, format_.alpha_bits);
      const std::uint8_t opacity = alpha_bytes_.empty() ? std::uint8_t(stored) : alpha_bytes_[std::size_t(stored)];
      for (int channel = 0; channel < 3; ++channel) out[channel] = OverBlack(out[channel], opacity);
    }
  }
  resampler.AddRow(rgb_.data());
}

void PlanesToArea::AddStraightAlphaRow(const void* luma, const void* cb, const void* cr, const void* alpha) {
  // Every plane is at the picture's resolution, so one says for all whether the row counts.
  if (!planes_[0].NeedsNextRow()) {
    for (AreaResampler& plane : planes_) plane.SkipRow();
    return;
  }
  const int width = picture_.width();
  const int bits = format_.bits;
  const float opacity_scale = 1.0f / float((1 << format_.alpha_bits) - 1);
  const float half = float(1 << (bits - 1));
  const bool colour = planes_.size() == 4;
  float* weighted_luma = weighted_.data();
  float* weighted_cb = weighted_luma + width;
  float* weighted_cr = weighted_cb + width;
  float* opacities = weighted_luma + std::size_t(width) * (planes_.size() - 1);
  for (int x = 0; x < width; ++x) {
    const float opacity = float(SampleAt(alpha, x, format_.alpha_bits)) * opacity_scale;
    opacities[x] = opacity;
    weighted_luma[x] = float(SampleAt(luma, x, bits)) * opacity;
    if (!colour) continue;
    const int chroma_x = x >> format_.chroma_shift_x;
    weighted_cb[x] = (float(SampleAt(cb, chroma_x, bits)) - half) * opacity;
    weighted_cr[x] = (float(SampleAt(cr, chroma_x, bits)) - half) * opacity;
  }
  for (std::size_t plane = 0; plane < planes_.size(); ++plane) {
    planes_[plane].AddRow(weighted_luma + plane * std::size_t(width));
  }
}

Raster PlanesToArea::TakePicture() {
  if (!valid_) return {};
  if (converts_pixels_) return planes_[0].TakePicture();
  Raster picture = made_.AreAll() ? Raster::ForWriting(target_) : Raster::Untouched(target_);
  if (picture.IsNull()) return {};
  std::vector<std::vector<float>> planes;
  for (AreaResampler& plane : planes_) planes.push_back(plane.TakePlane());
  const int most = (1 << format_.bits) - 1;
  const int most_opacity = (1 << std::max(format_.alpha_bits, 1)) - 1;
  const float half = float(1 << (format_.bits - 1));
  const bool straight_alpha = StraightAlpha();
  const bool colour = converter_.has_value();
  for (int row = 0; row < target_.height(); ++row) {
    if (!made_.Has(row)) continue;
    Pixel* out = picture.Row(row);
    const std::size_t first = std::size_t(row) * std::size_t(target_.width());
    for (int x = 0; x < target_.width(); ++x) {
      const std::size_t at = first + std::size_t(x);
      float luma = planes[0][at];
      float cb = colour ? planes[1][at] : 0.0f;
      float cr = colour ? planes[2][at] : 0.0f;
      std::uint8_t opacity = 255;
      if (straight_alpha) {
        // Averaged times opacity: divided by the average opacity, the colour the pixels show over black,
        // which that opacity then puts over black again.
        const float average_opacity = planes.back()[at];
        const int stored_opacity = RoundAndClip(average_opacity * float(most_opacity), most_opacity);
        opacity = alpha_bytes_.empty() ? std::uint8_t(stored_opacity) : alpha_bytes_[std::size_t(stored_opacity)];
        if (opacity == 0) {
          out[x] = OpaquePixel(0, 0, 0);
          continue;
        }
        luma /= average_opacity;
        cb = cb / average_opacity + half;
        cr = cr / average_opacity + half;
      }
      std::uint8_t red;
      std::uint8_t green;
      std::uint8_t blue;
      if (colour) {
        const YCbCrToRgb::Rgb rgb = converter_->Convert(luma, cb, cr);
        red = ColourByte(rgb.red);
        green = ColourByte(rgb.green);
        blue = ColourByte(rgb.blue);
      } else {
        red = green = blue = ColourByte(RoundAndClip(luma, most));
      }
      out[x] = OpaquePixel(OverBlack(red, opacity), OverBlack(green, opacity), OverBlack(blue, opacity));
    }
  }
  return picture;
}

}  // namespace skyloom::picture
