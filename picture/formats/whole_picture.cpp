#include "picture/formats/whole_picture.h"

#include "picture/pipeline/area_resampler.h"
#include "picture/limits/decode_limit.h"
#include "picture/area_size.h"
#include "picture/formats/qimage_edge.h"

namespace skyloom::picture {

std::optional<LoadError> CheckWholePictureMemory(const DecodeRequest& request, QSize size) {
  Q_ASSERT(size.width() > 0 && size.height() > 0);
  const qint64 pixels = qint64{size.width()} * size.height();
  // The picture and a row of it converted at a time; four bytes a pixel alone past the limit are enough.
  const qint64 own = pixels > DecodeMemoryLimit() / 4 ? DecodeMemoryLimit() + 1 : pixels * 4 + qint64{size.width()} * 4;
  return CheckDecodeCost(request, {SizeOf(size), own, SizeOf(size), AreaResampler::kPixel});
}

std::variant<QImage, LoadError> NewWholePicture(QSize size, QImage::Format format) {
  QImage image(size, format);
  if (image.isNull()) return OutOfMemory();
  return image;
}

LoadError TruncatedData(const char* format_name) {
  return {LoadFailure::kTruncated,
          QStringLiteral("The file is truncated: the %1 data ends before the picture does").arg(QString::fromLatin1(format_name))};
}

LoadError DamagedData(const char* format_name, const QString& detail) {
  return {LoadFailure::kDamaged, QStringLiteral("The %1 data is damaged (%2)").arg(QString::fromLatin1(format_name), detail)};
}

}  // namespace skyloom::picture
