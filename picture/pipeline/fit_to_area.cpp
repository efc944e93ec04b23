#include "picture/pipeline/fit_to_area.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "picture/area_size.h"
#include "picture/pipeline/area_resampler.h"

namespace skyloom::picture {

PixelSize StoredAreaSize(Transformation transformation) {
  return Has(transformation, Transformation::kRotate90) ? PixelSize(kAreaHeight, kAreaWidth)
                                                        : PixelSize(kAreaWidth, kAreaHeight);
}

Raster RefitArea(const Raster& stretched, PixelSize upright, Fit fit) {
  assert(stretched.Size() == PixelSize(kAreaWidth, kAreaHeight));
  if (fit == Fit::kStretch || upright.empty()) return stretched;
  // Whole pixels of the stretched picture; `wider` when the picture is wider than the area's 4:3.
  const std::int64_t picture_across = std::int64_t{upright.width()} * kAreaHeight;
  const std::int64_t area_across = std::int64_t{kAreaWidth} * upright.height();
  const bool wider = picture_across > area_across;
  const auto scaled = [](int length, std::int64_t numerator, std::int64_t denominator) {
    return std::max(1, int((length * numerator + denominator / 2) / denominator));
  };
  if (fit == Fit::kCrop) {
    // The middle part, in the stretched picture, that has the picture's own proportions.
    const PixelSize part = wider ? PixelSize(scaled(kAreaWidth, area_across, picture_across), kAreaHeight)
                             : PixelSize(kAreaWidth, scaled(kAreaHeight, picture_across, area_across));
    const int left = (kAreaWidth - part.width()) / 2;
    const int top = (kAreaHeight - part.height()) / 2;
    AreaResampler resampler(part, PixelSize(kAreaWidth, kAreaHeight));
    if (!resampler.IsValid()) return {};
    for (int y = top; y < top + part.height(); ++y) {
      resampler.AddRow(stretched.Row(y) + left);
    }
    return resampler.TakePicture();
  }
  // The whole picture, shrunk along one direction to its own proportions, centred over black.
  const PixelSize part = wider ? PixelSize(kAreaWidth, scaled(kAreaHeight, area_across, picture_across))
                           : PixelSize(scaled(kAreaWidth, picture_across, area_across), kAreaHeight);
  AreaResampler resampler(PixelSize(kAreaWidth, kAreaHeight), part);
  if (!resampler.IsValid()) return {};
  for (int y = 0; y < kAreaHeight; ++y) resampler.AddRow(stretched.Row(y));
  const Raster shrunk = resampler.TakePicture();
  if (shrunk.IsNull()) return {};
  Raster padded = Raster::Allocate(PixelSize(kAreaWidth, kAreaHeight));
  if (padded.IsNull()) return {};
  std::fill_n(padded.Pixels(), PixelSize(kAreaWidth, kAreaHeight).area(), OpaquePixel(0, 0, 0));
  const int left = (kAreaWidth - part.width()) / 2;
  const int top = (kAreaHeight - part.height()) / 2;
  for (int y = 0; y < part.height(); ++y) {
    std::copy_n(shrunk.Row(y), part.width(), padded.Row(top + y) + left);
  }
  return padded;
}

}  // namespace skyloom::picture
