/*
 * Takes a picture decoded whole in memory through to the area picture. A reader first has the cost
 * of its stated size checked, then asks for an unwritten raster, fills it and hands it to the
 * fitting step, which feeds the resampler row by row from the top. The two error builders at the
 * end word a reader's failures alike for each format.
 */
#include "picture/formats/whole_picture.h"

#include <vector>

#include "picture/area_size.h"
#include "picture/limits/decode_limit.h"
#include "picture/pipeline/area_resampler.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/pixel_rules.h"

namespace skyloom::picture {

std::optional<LoadError> CheckWholePictureMemory(const DecodeRequest& request, PixelSize size) {
  Q_ASSERT(size.width() > 0 && size.height() > 0);
  // Two int sides multiply to less than 2^62, which fits, but four times that may not, so the
  // limit is compared before multiplying. A 100 x 50 picture counts 20000 + 400 bytes.
  const qint64 pixels = qint64{size.width()} * size.height();
  // The picture and a row of it converted at a time; four bytes a pixel alone past the limit are enough.
  const qint64 own = pixels > DecodeMemoryLimit() / 4 ? DecodeMemoryLimit() + 1 : pixels * 4 + qint64{size.width()} * 4;
  return CheckDecodeCost(request, {size, own, size, AreaResampler::kPixel});
}

std::variant<Raster, LoadError> NewWholePicture(PixelSize size) {
  Raster picture = Raster::Allocate(size);
  if (picture.IsNull()) return OutOfMemory();
  return picture;
}

DecodeOutcome FitWholePicture(const Raster& picture, WholePixels pixels, const DecodeRequest& request) {
  const PixelSize size = picture.Size();
  // An opaque picture of the area's size is the area picture, whatever the fit.
  if (pixels == WholePixels::kOpaque && size == StoredAreaSize(Transformation::kNone)) return Decoded(picture, size);
  AreaResampler resampler(size, Transformation::kNone, request.area, AreaResampler::kPixel);
  if (!resampler.IsValid()) return OutOfMemory();
  // Stays empty for opaque pixels, whose rows go to the resampler straight from the raster.
  std::vector<Pixel> shown(pixels == WholePixels::kStraight ? std::size_t(size.width()) : 0);
  for (int y = 0; y < size.height(); ++y) {
    // Rows the resampler has no use for are still passed over in turn, which saves converting
    // them.
    if (!resampler.NeedsNextRow()) {
      resampler.SkipRow();
    } else if (pixels == WholePixels::kOpaque) {
      resampler.AddRow(picture.Row(y));
    } else {
      const Pixel* row = picture.Row(y);
      for (std::size_t x = 0; x < shown.size(); ++x) shown[x] = StraightOverBlack(row[x]);
      resampler.AddRow(shown.data());
    }
  }
  return Decoded(resampler.TakePicture(), size);
}

LoadError TruncatedData(const char* format_name) {
  return {LoadFailure::kTruncated,
          QStringLiteral("The file is truncated: the %1 data ends before the picture does").arg(QString::fromLatin1(format_name))};
}

// Both texts go in through one arg call, so a "%1" inside the detail is not replaced.
LoadError DamagedData(const char* format_name, const QString& detail) {
  return {LoadFailure::kDamaged, QStringLiteral("The %1 data is damaged (%2)").arg(QString::fromLatin1(format_name), detail)};
}

}  // namespace skyloom::picture
