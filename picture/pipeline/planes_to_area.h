#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "picture/pipeline/area_resampler.h"
#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/raster.h"
#include "picture/pipeline/ycbcr_to_rgb.h"

namespace skyloom::picture {

// How the planes of a decoded picture stand for its colours.
struct PlaneFormat {
  enum class Colour { kYCbCr, kGrey };
  Colour colour = Colour::kYCbCr;
  int bits = 8;                // of luma and chroma: 8 to 16
  int chroma_shift_x = 0;      // 1 when a chroma sample stands for two pixels across (4:2:2, 4:2:0)
  int chroma_shift_y = 0;      // 1 when it stands for two rows too (4:2:0)
  YCbCrEncoding encoding;      // matrix and range; grey reads only the range
  int alpha_bits = 0;          // of the alpha plane, 1 to 16; 0 without one
  bool premultiplied = false;  // the colours are already multiplied by their alpha, as they show
};

// A picture given as the planes its decoder made (luma and chroma, each at its own resolution, or grey,
// with or without alpha), fitted to the target by the rules every picture follows: the matrix and range of
// the picture, the depth rounded to 8 bits by ScaleBits, straight alpha over black by OverBlack. The planes
// are read a row at a time and never converted whole.
//
// A picture the target shrinks (or keeps) in both directions is shrunk plane by plane and only then turned
// into pixels: each target pixel is the colour of its area's averaged samples, which (the conversion being
// linear) is the average of the pixels' colours. A pixel whose colour falls outside the range, which the
// rules clip, is found from its luma and chroma as its row is added, and what clipping it takes away or
// adds is summed for the target pixels it counts towards and added to their colour. So a target pixel is
// the average of its pixels' colours as they show, rounded once: within one level of averaging the colours
// rounded pixel by pixel, and the same where they are all alike. A pixel with straight alpha counts by its
// opacity: luma and chroma are averaged times opacity, so that what is averaged is what each pixel shows
// over black, and the average opacity put over black again.
//
// A picture the target enlarges in either direction is turned into pixels first, each as libheif's
// conversion turns it (chroma from the nearest sample), and then stretched: between two pixels a colour
// outside the range would otherwise weigh as it is rather than as the clipped colour the pixel shows.
class PlanesToArea {
 public:
  // Whether planes of `format` are ones it converts: depths in range and a matrix YCbCrToRgb takes.
  [[nodiscard]] static bool Converts(const PlaneFormat& format);

  // The memory it takes at most for a picture of `picture` pixels, its target picture included; worked out
  // from the sizes alone.
  [[nodiscard]] static std::int64_t BytesNeeded(PixelSize picture, PixelSize target, const PlaneFormat& format);

  // Precondition: Converts(format). The part of the picture `placement` names is fitted over its rectangle
  // of the target, the rest of the target black, as AreaResampler places a picture; only the target rows in
  // `made` are made, the others read as zero. Check IsValid: the memory may not be there.
  PlanesToArea(PixelSize picture, PixelSize target, const Placement& placement, const PlaneFormat& format,
               const TargetRows& made);
  // The whole picture over the whole target.
  PlanesToArea(PixelSize picture, PixelSize target, const PlaneFormat& format, const TargetRows& made = TargetRows());
  // A picture of `picture` pixels as stored, turned upright by `transformation`, into the stored area as
  // `area` asks, as AreaResampler's area constructor does; ApplyTransformation then turns the picture.
  PlanesToArea(PixelSize picture, Transformation transformation, const AreaRequest& area, const PlaneFormat& format);
  ~PlanesToArea();
  PlanesToArea(PlanesToArea&&) noexcept;
  PlanesToArea& operator=(PlanesToArea&&) noexcept;

  [[nodiscard]] bool IsValid() const;

  // Row `y` of the picture, the rows given top to bottom from 0: its luma (or grey) samples, the chroma
  // rows y >> chroma_shift_y of Cb and Cr (ignored for grey), and its alpha samples (null without alpha).
  // A row holds its plane's samples for the picture's width, one for each 1 << chroma_shift_x pixels in
  // chroma rows, a byte each at 8 bits and a 16-bit word each deeper.
  void AddRow(int y, const void* luma, const void* cb, const void* cr, const void* alpha);

  // The target picture, opaque; complete once every row has been added.
  [[nodiscard]] Raster TakePicture();

 private:
  [[nodiscard]] bool StraightAlpha() const { return format_.alpha_bits > 0 && !format_.premultiplied; }
  void AddStraightAlphaRow(int y, const void* luma, const void* cb, const void* cr, const void* alpha);
  void AddConvertedRow(const void* luma, const void* cb, const void* cr, const void* alpha);
  // Finds the pixels of row `y` whose colours are clipped and adds what clipping changes, times opacity.
  void FindClipped(int y, const void* luma, const void* cb, const void* cr, const float* opacities);
  [[nodiscard]] std::uint8_t ColourByte(int value) const {
    return colour_bytes_.empty() ? std::uint8_t(value) : colour_bytes_[std::size_t(value)];
  }

  PixelSize picture_;
  PixelSize target_;
  Placement placement_;
  PlaneFormat format_;
  TargetRows made_;
  std::optional<YCbCrToRgb> converter_;
  bool converts_pixels_ = false;  // the target enlarges the picture: its pixels are converted, then stretched
  // Shrinking: luma (or grey), cb and cr, alpha; chroma absent for grey, alpha for a picture without
  // straight alpha. Converting pixels: one resampler of RGB.
  std::vector<AreaResampler> planes_;
  std::vector<std::uint8_t> rgb_;  // a row of converted pixels
  class ClipCorrection;
  std::unique_ptr<ClipCorrection> clipping_;  // shrinking a picture whose colours may be clipped
  // The luma range that clips no channel for each chroma sample of the chroma row last seen.
  std::vector<YCbCrToRgb::LumaRange> unclipped_luma_;
  int unclipped_row_ = -1;
  std::vector<float> weighted_;             // a row of each plane's samples times opacity, for straight alpha shrunk
  std::vector<std::uint8_t> colour_bytes_;  // the 8-bit value of every colour value at the depth; empty at 8 bits
  std::vector<std::uint8_t> alpha_bytes_;   // the same for alpha
  bool valid_ = false;
};

}  // namespace skyloom::picture
