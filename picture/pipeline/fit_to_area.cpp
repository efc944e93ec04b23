#include "picture/pipeline/fit_to_area.h"

#include <algorithm>
#include <cstdint>

#include "picture/area_size.h"
#include "picture/pipeline/area_resampler.h"

namespace skyloom::picture {
namespace {

// round(length x numerator / denominator), at least 1.
int Scaled(int length, std::int64_t numerator, std::int64_t denominator) {
  return std::max(1, int((length * numerator + denominator / 2) / denominator));
}

// The rectangle `upright` of a picture shown upright, in the picture `stored` as its data holds it, which
// `transformation` mirrors first and then turns a quarter clockwise.
PixelRect StoredRect(const PixelRect& upright, PixelSize stored, Transformation transformation) {
  PixelRect rect = upright;
  if (Has(transformation, Transformation::kRotate90)) {
    // Turned back a quarter: upright column u is row height - 1 - u of the mirrored picture, and upright
    // row v its column v.
    rect = {upright.top, stored.height() - upright.left - upright.size.width(), upright.size.transposed()};
  }
  if (Has(transformation, Transformation::kMirror)) rect.left = stored.width() - rect.left - rect.size.width();
  if (Has(transformation, Transformation::kFlip)) rect.top = stored.height() - rect.top - rect.size.height();
  return rect;
}

// The middle `part` of `whole`.
PixelRect Middle(PixelSize whole, PixelSize part) {
  return {(whole.width() - part.width()) / 2, (whole.height() - part.height()) / 2, part};
}

}  // namespace

PixelSize StoredAreaSize(Transformation transformation) {
  return Has(transformation, Transformation::kRotate90) ? PixelSize(kAreaHeight, kAreaWidth)
                                                        : PixelSize(kAreaWidth, kAreaHeight);
}

Placement PlaceInArea(PixelSize source, Transformation transformation, Fit fit) {
  const PixelSize area(kAreaWidth, kAreaHeight);
  const PixelSize stored_area = StoredAreaSize(transformation);
  const PixelSize upright = UprightSize(source, transformation);
  PixelRect shown{0, 0, upright};
  PixelRect filled{0, 0, area};
  // Compared without dividing: the picture is wider than the area's 4:3 when width x 480 > 640 x height.
  const std::int64_t picture_across = std::int64_t{upright.width()} * area.height();
  const std::int64_t area_across = std::int64_t{area.width()} * upright.height();
  const bool wider = picture_across > area_across;
  if (fit == Fit::kCrop && picture_across != area_across) {
    shown = Middle(upright, wider ? PixelSize(Scaled(upright.width(), area_across, picture_across), upright.height())
                                  : PixelSize(upright.width(), Scaled(upright.height(), picture_across, area_across)));
  } else if (fit == Fit::kPad && picture_across != area_across) {
    filled = Middle(area, wider ? PixelSize(area.width(), Scaled(area.height(), area_across, picture_across))
                                : PixelSize(Scaled(area.width(), picture_across, area_across), area.height()));
  }
  return {StoredRect(shown, source, transformation), StoredRect(filled, stored_area, transformation)};
}

Raster RefitArea(const Raster& stretched, PixelSize upright, Fit fit) {
  const PixelSize area(kAreaWidth, kAreaHeight);
  if (fit == Fit::kStretch || upright.empty()) return stretched;
  Placement placed = PlaceInArea(upright, Transformation::kNone, fit);
  if (fit == Fit::kCrop) {
    // The middle of the stretched picture that has the picture's own proportions.
    const std::int64_t picture_across = std::int64_t{upright.width()} * area.height();
    const std::int64_t area_across = std::int64_t{area.width()} * upright.height();
    const PixelSize part = picture_across > area_across
                               ? PixelSize(Scaled(area.width(), area_across, picture_across), area.height())
                               : PixelSize(area.width(), Scaled(area.height(), picture_across, area_across));
    placed.source = Middle(area, part);
  } else {
    placed.source = {0, 0, area};
  }
  AreaResampler resampler(area, area, placed, AreaResampler::kPixel, TargetRows());
  if (!resampler.IsValid()) return {};
  for (int y = 0; y < area.height(); ++y) resampler.AddRow(stretched.Row(y));
  return resampler.TakePicture();
}

}  // namespace skyloom::picture
