/*
 * Makes the area's picture from a decoded image, in up to two stages. FitToArea feeds the rows
 * from top to bottom to an AreaResampler that stretches them to the stored orientation, and turns
 * the result upright last. RefitArea starts from that stretched picture and uses the upright size
 * to undo the distortion, by enlarging the middle or by shrinking the whole. Both can return a
 * null image when memory runs out, so a caller has to check for it.
 */
#include "picture/fit_to_area.h"

#include <algorithm>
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
  // An opaque image of the right size needs no stretching, and the assignment shares its pixels
  // instead of copying them. An image with alpha takes the other branch even at this size, since
  // it must still be put over black.
  if (image.format() == QImage::Format_RGB32 && image.size() == stored) {
    fitted = image;
  } else {
    AreaResampler resampler(image.size(), stored);
    if (!resampler.IsValid()) return {};
    const QImage::Format format = image.format();
    std::vector<QRgb> converted;
    // Only straight alpha needs this buffer, one row long and reused for each row; the
    // premultiplied and opaque formats are handed over where they lie.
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
        // The pixels of an indexed format are positions in the colour table, which the one-row
        // image does not get from the shared bytes; without it the conversion would lose the
        // colours.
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

QImage RefitArea(const QImage& stretched, QSize upright, Fit fit) {
  Q_ASSERT(stretched.size() == QSize(kAreaWidth, kAreaHeight) && stretched.format() == QImage::Format_RGB32);
  // An empty size means the picture's own proportions are not known, so there is nothing to
  // correct.
  if (fit == Fit::kStretch || upright.isEmpty()) return stretched;
  // Whole pixels of the stretched picture; `wider` when the picture is wider than the area's 4:3.
  const qint64 picture_across = qint64{upright.width()} * kAreaHeight;
  // Cross-multiplying compares the proportions without dividing. For a 1600 x 800 picture and a
  // 4:3 area it compares 1600 * 3 = 4800 with 4 * 800 = 3200, so the picture is wider.
  const qint64 area_across = qint64{kAreaWidth} * upright.height();
  const bool wider = picture_across > area_across;
  const auto scaled = [](int length, qint64 numerator, qint64 denominator) {
    // Half the denominator is added to round to the nearest pixel: 100 scaled by 2/3 gives (200 +
    // 1) / 3 = 67. The minimum of 1 keeps a very long, thin picture from ending up with an empty
    // side.
    return std::max(1, int((length * numerator + denominator / 2) / denominator));
  };
  if (fit == Fit::kCrop) {
    // The middle part, in the stretched picture, that has the picture's own proportions.
    const QSize part = wider ? QSize(scaled(kAreaWidth, area_across, picture_across), kAreaHeight)
                             : QSize(kAreaWidth, scaled(kAreaHeight, picture_across, area_across));
    const int left = (kAreaWidth - part.width()) / 2;
    const int top = (kAreaHeight - part.height()) / 2;
    AreaResampler resampler(part, QSize(kAreaWidth, kAreaHeight));
    if (!resampler.IsValid()) return {};
    for (int y = top; y < top + part.height(); ++y) {
      // The cast comes before the addition, so `left` counts pixels and not bytes.
      resampler.AddRow(reinterpret_cast<const QRgb*>(stretched.constScanLine(y)) + left);
    }
    return resampler.TakePicture();
  }
  // The whole picture, shrunk along one direction to its own proportions, centred over black.
  const QSize part = wider ? QSize(kAreaWidth, scaled(kAreaHeight, area_across, picture_across))
                           : QSize(scaled(kAreaWidth, picture_across, area_across), kAreaHeight);
  // The reverse of the crop: the whole picture goes in and the smaller part comes out. A 2:1
  // picture in a 4:3 area keeps the full width and gets 3200 / 4800, or two thirds, of the height.
  AreaResampler resampler(QSize(kAreaWidth, kAreaHeight), part);
  if (!resampler.IsValid()) return {};
  for (int y = 0; y < kAreaHeight; ++y) resampler.AddRow(stretched.constScanLine(y));
  const QImage shrunk = resampler.TakePicture();
  QImage padded(kAreaWidth, kAreaHeight, QImage::Format_RGB32);
  if (padded.isNull()) return {};
  // A new QImage holds undefined pixels, so the bars must be filled before the picture is copied
  // between them.
  padded.fill(Qt::black);
  // The division rounds down, so an odd pixel left over goes to the right or bottom bar.
  const int left = (kAreaWidth - part.width()) / 2;
  const int top = (kAreaHeight - part.height()) / 2;
  for (int y = 0; y < part.height(); ++y) {
    std::copy_n(reinterpret_cast<const QRgb*>(shrunk.constScanLine(y)), part.width(),
                reinterpret_cast<QRgb*>(padded.scanLine(top + y)) + left);
  }
  return padded;
}

}  // namespace skyloom::picture
