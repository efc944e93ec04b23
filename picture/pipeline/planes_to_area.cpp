#include "picture/pipeline/planes_to_area.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <new>

#include "picture/pipeline/allocation.h"
#include "picture/pipeline/pixel_rules.h"
#include "picture/pipeline/resample_spans.h"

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

// Grey in limited range, as LimitedLumaToFull stretches it, in 8-bit units before it is rounded and clipped.
float LimitedGrey(float value, int bits) {
  return (value - float(16 << (bits - 8))) * (255.0f / float(219 << (bits - 8)));
}

// A channel `value` at a depth whose largest value is `most`, clipped, scaled to 8 bits and put over black
// by `opacity`, rounded once: an average of pixels whose colours are not whole, where rounding the colour
// first and then the product would add up to half a level more.
int OverBlackUnrounded(float value, int most, float opacity) {
  return RoundAndClip(std::clamp(value, 0.0f, float(most)) * (255.0f / float(most)) * opacity, 255);
}

}  // namespace

// What clipping changes in the pixels whose colours fall outside the range, weighted as the resampler
// weighs each pixel and summed for the target pixels it counts towards. The sums are in memory mapped
// fresh, so that only the rows clipped pixels count towards take any.
class PlanesToArea::ClipCorrection {
 public:
  ClipCorrection(PixelSize picture, PixelSize target, const Placement& placement, int channels)
      : target_(target),
        channels_(channels),
        columns_(SpreadOf(picture.width(), placement.source.left, placement.source.size.width(), placement.target.left,
                          placement.target.size.width())),
        rows_(SpreadOf(picture.height(), placement.source.top, placement.source.size.height(), placement.target.top,
                       placement.target.size.height())),
        sums_(static_cast<float*>(std::calloc(std::size_t(target.area()) * std::size_t(channels), sizeof(float)))) {}

  // Whether the memory for the sums was there.
  [[nodiscard]] bool IsValid() const { return sums_ != nullptr; }

  // Pixel `x` of row `y` changed by clipping by `amounts`, one for each channel.
  void Add(int x, int y, const float* amounts) {
    const Spread& row = rows_[std::size_t(y)];
    const Spread& column = columns_[std::size_t(x)];
    for (int down = 0; down < row.count; ++down) {
      float* sums =
          sums_.get() + (std::size_t(row.first + down) * std::size_t(target_.width()) + std::size_t(column.first)) *
                            std::size_t(channels_);
      for (int across = 0; across < column.count; ++across, sums += channels_) {
        const float weight = row.weights[down] * column.weights[across];
        for (int channel = 0; channel < channels_; ++channel) sums[channel] += weight * amounts[channel];
      }
    }
  }

  [[nodiscard]] const float* At(int x, int y) const {
    return sums_.get() + (std::size_t(y) * std::size_t(target_.width()) + std::size_t(x)) * std::size_t(channels_);
  }

  static std::int64_t BytesNeeded(PixelSize picture, PixelSize target, int channels) {
    return (std::int64_t{picture.width()} + picture.height()) * std::int64_t{sizeof(Spread)} +
           target.area() * channels * std::int64_t{sizeof(float)};
  }

 private:
  // The target positions a source position counts towards, shrinking: one, or two where it straddles them.
  struct Spread {
    int first = 0;
    int count = 0;
    float weights[2] = {};
  };
  // The same weights as the resampler's taps, seen from the source: for each of `source` positions, those
  // of the `part` from `part_first` on stretched over the `shown` target positions from `shown_first` on;
  // none for the others.
  static std::vector<Spread> SpreadOf(int source, int part_first, int part, int shown_first, int shown) {
    std::vector<Spread> spread(static_cast<std::size_t>(source));
    ForEachResampleSpan(part, shown,
                        [&, position = shown_first](int first, std::span<const double> overlaps, double scale) mutable {
                          for (std::size_t tap = 0; tap < overlaps.size(); ++tap) {
                            Spread& of = spread[std::size_t(part_first + first) + tap];
                            if (of.count == 0) of.first = position;
                            if (of.count < 2) of.weights[of.count++] = float(overlaps[tap] / scale);
                          }
                          ++position;
                        });
    return spread;
  }

  struct Free {
    void operator()(float* sums) const { std::free(sums); }
  };

  PixelSize target_;
  int channels_;
  std::vector<Spread> columns_;
  std::vector<Spread> rows_;
  std::unique_ptr<float[], Free> sums_;
};

PlanesToArea::~PlanesToArea() = default;
PlanesToArea::PlanesToArea(PlanesToArea&&) noexcept = default;
PlanesToArea& PlanesToArea::operator=(PlanesToArea&&) noexcept = default;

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
  // Converting pixels or shrinking planes, whichever the placement of the picture asks for.
  const std::int64_t tables = (std::int64_t{1} << format.bits) + (std::int64_t{1} << std::max(format.alpha_bits, 0));
  const std::int64_t converting =
      AreaResampler::BytesNeeded(picture, target, AreaResampler::kRgb) + std::int64_t{picture.width()} * 3;
  std::int64_t shrinking = std::int64_t{target.width()} * target.height() * std::int64_t{sizeof(Pixel)} +
                           ClipCorrection::BytesNeeded(picture, target, 3) +
                           std::int64_t{picture.width()} * std::int64_t{sizeof(YCbCrToRgb::LumaRange)};
  const std::vector<PlaneLayout> layouts = LayoutsOf(format);
  for (const PlaneLayout& layout : layouts) shrinking += AreaResampler::BytesNeeded(picture, target, layout);
  shrinking += std::int64_t{picture.width()} * std::int64_t(layouts.size()) * std::int64_t{sizeof(float)};
  return std::max(converting, shrinking) + tables;
}

PlanesToArea::PlanesToArea(PixelSize picture, PixelSize target, const PlaneFormat& format, const TargetRows& made)
    : PlanesToArea(picture, target, Placement{{0, 0, picture}, {0, 0, target}}, format, made) {}

PlanesToArea::PlanesToArea(PixelSize picture, Transformation transformation, const AreaRequest& area,
                           const PlaneFormat& format)
    : PlanesToArea(picture, StoredAreaSize(transformation), PlaceInArea(picture, transformation, area.fit), format,
                   StoredRowsToMake(StoredAreaSize(transformation), transformation, area.samples)) {}

PlanesToArea::PlanesToArea(PixelSize picture, PixelSize target, const Placement& placement, const PlaneFormat& format,
                           const TargetRows& made)
    : picture_(picture),
      target_(target),
      placement_(placement),
      format_(format),
      made_(made),
      converts_pixels_(Enlarges(placement.source.size, placement.target.size)) {
  assert(Converts(format));
  if (format.colour == PlaneFormat::Colour::kYCbCr) converter_ = YCbCrToRgb::For(format.encoding, format.bits);
  bool planes_made = true;
  const bool allocated = Allocated([&] {
    if (converts_pixels_) {
      planes_.emplace_back(picture, target, placement, AreaResampler::kRgb, made);
      planes_made = planes_.back().IsValid();
      rgb_.resize(std::size_t(picture.width()) * 3);
    } else {
      const std::vector<PlaneLayout> layouts = LayoutsOf(format);
      planes_.reserve(layouts.size());
      for (const PlaneLayout& layout : layouts) {
        planes_.emplace_back(picture, target, placement, layout, made);
        planes_made = planes_made && planes_.back().IsValid();
      }
      if (StraightAlpha()) weighted_.resize(std::size_t(picture.width()) * layouts.size());
      // Planes of green, blue and red in full range, and grey in full range, hold nothing outside the range.
      const bool clips = format.colour == PlaneFormat::Colour::kGrey
                             ? !format.encoding.full_range
                             : format.encoding.matrix_coefficients != 0 || !format.encoding.full_range;
      if (clips) {
        clipping_ = std::make_unique<ClipCorrection>(picture, target, placement, converter_ ? 3 : 1);
        planes_made = planes_made && clipping_->IsValid();
        if (converter_) unclipped_luma_.resize(std::size_t((picture.width() + 1) >> format.chroma_shift_x) + 1);
      }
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
  });
  valid_ = allocated && planes_made;
}

bool PlanesToArea::IsValid() const { return valid_; }

void PlanesToArea::AddRow(int y, const void* luma, const void* cb, const void* cr, const void* alpha) {
  if (!valid_) return;
  if (converts_pixels_) {
    AddConvertedRow(luma, cb, cr, alpha);
    return;
  }
  if (StraightAlpha()) {
    AddStraightAlphaRow(y, luma, cb, cr, alpha);
    return;
  }
  const auto add = [](AreaResampler& plane, const void* row) {
    if (plane.NeedsNextRow()) {
      plane.AddRow(row);
    } else {
      plane.SkipRow();
    }
  };
  if (planes_[0].NeedsNextRow()) FindClipped(y, luma, cb, cr, nullptr);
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

void PlanesToArea::AddStraightAlphaRow(int y, const void* luma, const void* cb, const void* cr, const void* alpha) {
  // Every plane is at the picture's resolution, so one says for all whether the row counts.
  if (!planes_[0].NeedsNextRow()) {
    for (AreaResampler& plane : planes_) plane.SkipRow();
    return;
  }
  const int width = picture_.width();
  const int bits = format_.bits;
  // Each pixel's opacity as the rules take it: its alpha rounded to 8 bits.
  const float opacity_scale = 1.0f / 255.0f;
  const float half = float(1 << (bits - 1));
  const bool colour = planes_.size() == 4;
  float* weighted_luma = weighted_.data();
  float* weighted_cb = weighted_luma + width;
  float* weighted_cr = weighted_cb + width;
  float* opacities = weighted_luma + std::size_t(width) * (planes_.size() - 1);
  for (int x = 0; x < width; ++x) {
    const int stored_opacity = SampleAt(alpha, x, format_.alpha_bits);
    const float opacity =
        float(alpha_bytes_.empty() ? stored_opacity : alpha_bytes_[std::size_t(stored_opacity)]) * opacity_scale;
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
  FindClipped(y, luma, cb, cr, opacities);
}

void PlanesToArea::FindClipped(int y, const void* luma, const void* cb, const void* cr, const float* opacities) {
  const PixelRect& shown = placement_.source;
  if (!clipping_ || y < shown.top || y >= shown.top + shown.size.height()) return;
  const int bits = format_.bits;
  const int left = shown.left;
  const int width = shown.left + shown.size.width();
  float amounts[3];
  if (!converter_) {
    // Grey in limited range: below black and above white.
    const int black = 16 << (bits - 8);
    const int white = 235 << (bits - 8);
    for (int x = left; x < width; ++x) {
      const int value = SampleAt(luma, x, bits);
      if (value >= black && value <= white) continue;
      const float grey = LimitedGrey(float(value), bits);
      amounts[0] = (std::clamp(grey, 0.0f, 255.0f) - grey) * (opacities != nullptr ? opacities[x] : 1.0f);
      clipping_->Add(x, y, amounts);
    }
    return;
  }
  // The luma range that clips nothing depends on chroma alone, worked out once for each chroma row.
  const int shift_x = format_.chroma_shift_x;
  const int chroma_row = y >> format_.chroma_shift_y;
  if (chroma_row != unclipped_row_) {
    const int chroma_width = (width + (1 << shift_x) - 1) >> shift_x;
    for (int x = left >> shift_x; x < chroma_width; ++x) {
      unclipped_luma_[std::size_t(x)] =
          converter_->UnclippedLuma(float(SampleAt(cb, x, bits)), float(SampleAt(cr, x, bits)));
    }
    unclipped_row_ = chroma_row;
  }
  const float most = float((1 << bits) - 1);
  for (int x = left; x < width; ++x) {
    const float value = float(SampleAt(luma, x, bits));
    const YCbCrToRgb::LumaRange& unclipped = unclipped_luma_[std::size_t(x >> shift_x)];
    if (value >= unclipped.low && value <= unclipped.high) continue;
    const int chroma_x = x >> shift_x;
    const YCbCrToRgb::Colour colour =
        converter_->UnclippedColour(value, float(SampleAt(cb, chroma_x, bits)), float(SampleAt(cr, chroma_x, bits)));
    const float opacity = opacities != nullptr ? opacities[x] : 1.0f;
    amounts[0] = (std::clamp(colour.red, 0.0f, most) - colour.red) * opacity;
    amounts[1] = (std::clamp(colour.green, 0.0f, most) - colour.green) * opacity;
    amounts[2] = (std::clamp(colour.blue, 0.0f, most) - colour.blue) * opacity;
    clipping_->Add(x, y, amounts);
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
  const float half = float(1 << (format_.bits - 1));
  const bool straight_alpha = StraightAlpha();
  const bool colour = converter_.has_value();
  const PixelRect& shown = placement_.target;
  for (int row = 0; row < target_.height(); ++row) {
    if (!made_.Has(row)) continue;
    Pixel* out = picture.Row(row);
    if (row < shown.top || row >= shown.top + shown.size.height()) {
      std::fill(out, out + target_.width(), OpaquePixel(0, 0, 0));
      continue;
    }
    std::fill(out, out + shown.left, OpaquePixel(0, 0, 0));
    std::fill(out + shown.left + shown.size.width(), out + target_.width(), OpaquePixel(0, 0, 0));
    const std::size_t first = std::size_t(row) * std::size_t(target_.width());
    for (int x = shown.left; x < shown.left + shown.size.width(); ++x) {
      const std::size_t at = first + std::size_t(x);
      float luma = planes[0][at];
      float cb = colour ? planes[1][at] : 0.0f;
      float cr = colour ? planes[2][at] : 0.0f;
      // Averaged times opacity, and divided by the average opacity: the colour the pixels show over black,
      // which that opacity then puts over black again, as OverBlack puts a pixel. What clipping changed is
      // averaged and divided the same way.
      const float opacity = straight_alpha ? planes.back()[at] : 1.0f;
      if (opacity * 255.0f < 0.5f) {
        out[x] = OpaquePixel(0, 0, 0);
        continue;
      }
      const float unweight = 1.0f / opacity;
      if (straight_alpha) {
        luma *= unweight;
        cb = cb * unweight + half;
        cr = cr * unweight + half;
      }
      const float* clipped = clipping_ ? clipping_->At(x, row) : nullptr;
      if (colour) {
        YCbCrToRgb::Colour pixel = converter_->UnclippedColour(luma, cb, cr);
        if (clipped != nullptr) {
          pixel.red += clipped[0] * unweight;
          pixel.green += clipped[1] * unweight;
          pixel.blue += clipped[2] * unweight;
        }
        if (straight_alpha) {
          out[x] =
              OpaquePixel(OverBlackUnrounded(pixel.red, most, opacity), OverBlackUnrounded(pixel.green, most, opacity),
                          OverBlackUnrounded(pixel.blue, most, opacity));
        } else {
          out[x] = OpaquePixel(ColourByte(RoundAndClip(pixel.red, most)), ColourByte(RoundAndClip(pixel.green, most)),
                               ColourByte(RoundAndClip(pixel.blue, most)));
        }
        continue;
      }
      int grey = 0;
      if (!format_.encoding.full_range) {
        // Worked out in 8 bits and rounded once, rather than rounded at the depth and again by the table.
        const float limited = LimitedGrey(luma, format_.bits) + (clipped != nullptr ? clipped[0] * unweight : 0.0f);
        grey = straight_alpha ? OverBlackUnrounded(limited, 255, opacity) : RoundAndClip(limited, 255);
      } else {
        grey = straight_alpha ? OverBlackUnrounded(luma, most, opacity) : ColourByte(RoundAndClip(luma, most));
      }
      out[x] = OpaquePixel(grey, grey, grey);
    }
  }
  return picture;
}

}  // namespace skyloom::picture
