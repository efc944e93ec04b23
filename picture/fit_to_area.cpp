#include "picture/fit_to_area.h"

#include <vector>

#include "picture/area_resampler.h"
#include "picture/orientation.h"
#include "picture/picture_loader.h"

namespace skyloom::picture {

QSize StoredAreaSize(QImageIOHandler::Transformations transformation) {
  return transformation.testFlag(QImageIOHandler::TransformationRotate90) ? QSize(kAreaHeight, kAreaWidth)
                                                                          : QSize(kAreaWidth, kAreaHeight);
}

QImage FitToArea(const QImage& image, QImageIOHandler::Transformations transformation) {
  Q_ASSERT(!image.isNull());
  const QSize stored = StoredAreaSize(transformation);
  QImage fitted;
  if (image.format() == QImage::Format_RGB32 && image.size() == stored) {
    fitted = image;
  } else {
    AreaResampler resampler(image.size(), stored);
    if (!resampler.IsValid()) return {};
    const QImage::Format format = image.format();
    std::vector<QRgb> converted;
    if (format == QImage::Format_ARGB32) converted.resize(std::size_t(image.width()));
    for (int y = 0; y < image.height(); ++y) {
      if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) {
        resampler.AddRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)));
      } else if (format == QImage::Format_ARGB32) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) converted[std::size_t(x)] = qPremultiply(row[x]);
        resampler.AddRow(converted.data());
      } else {
        // Any other format is converted a row at a time, through an image that shares the row's bytes.
        QImage line(image.constScanLine(y), image.width(), 1, image.bytesPerLine(), format);
        line.setColorTable(image.colorTable());
        const QImage row = line.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (row.isNull()) return {};
        resampler.AddRow(reinterpret_cast<const QRgb*>(row.constScanLine(0)));
      }
    }
    fitted = resampler.TakePicture();
  }
  return ApplyTransformation(std::move(fitted), transformation);
}

}  // namespace skyloom::picture
