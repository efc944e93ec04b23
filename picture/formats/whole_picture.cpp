#include "picture/formats/whole_picture.h"

#include "picture/pipeline/area_resampler.h"
#include "picture/limits/decode_limit.h"
#include "picture/area_size.h"
#include "picture/formats/qimage_edge.h"

namespace skyloom::picture {

std::optional<LoadError> CheckWholePictureMemory(QSize size, qint64 held_bytes) {
  Q_ASSERT(size.width() > 0 && size.height() > 0);
  const qint64 pixels = qint64{size.width()} * size.height();
  // Four bytes a pixel alone would pass the limit; the resampler need not be asked.
  if (pixels > DecodeMemoryLimit() / 4) return CheckDecodeMemory(SizeOf(size), DecodeMemoryLimit() + 1);
  const qint64 row_bytes = qint64{size.width()} * 4;
  return CheckDecodeMemory(SizeOf(size), held_bytes + pixels * 4 + row_bytes +
                                     AreaResampler::BytesNeeded(SizeOf(size), PixelSize(kAreaWidth, kAreaHeight)) +
                                     kUprightBytes);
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
