#include "picture/pipeline/fit_to_area.h"

#include <QPixelFormat>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "picture/pipeline/area_resampler.h"
#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/orientation.h"
#include "picture/area_size.h"
#include "picture/pipeline/pixel_rules.h"

namespace skyloom::picture {
namespace {

// How the pixels of a row become the opaque colours they show over black.
enum class RowConversion {
  kAsStored,       // 32-bit QRgb whose colours are already what shows: opaque or premultiplied
  kStraight,       // 32-bit straight ARGB
  kEightBit,       // any other format of at most 8 bits a channel: through straight or premultiplied ARGB32
  kSixteenBit,     // more than 8 bits a channel: through straight or premultiplied RGBA64
};

bool IsPremultiplied(QImage::Format format) {
  return QImage::toPixelFormat(format).premultiplied() == QPixelFormat::Premultiplied;
}

RowConversion ConversionOf(QImage::Format format) {
  if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) return RowConversion::kAsStored;
  if (format == QImage::Format_ARGB32) return RowConversion::kStraight;
  const QPixelFormat pixel = QImage::toPixelFormat(format);
  const bool deep = pixel.redSize() > 8 || pixel.alphaSize() > 8 ||
                    pixel.typeInterpretation() == QPixelFormat::FloatingPoint ||
                    format == QImage::Format_Grayscale16;
  return deep ? RowConversion::kSixteenBit : RowConversion::kEightBit;
}

QRgb StraightOverBlack(QRgb pixel) {
  const auto alpha = static_cast<std::uint8_t>(qAlpha(pixel));
  return qRgb(OverBlack(static_cast<std::uint8_t>(qRed(pixel)), alpha),
              OverBlack(static_cast<std::uint8_t>(qGreen(pixel)), alpha),
              OverBlack(static_cast<std::uint8_t>(qBlue(pixel)), alpha));
}

void StraightRowOverBlack(const QRgb* row, int width, QRgb* out) {
  for (int x = 0; x < width; ++x) out[x] = StraightOverBlack(row[x]);
}

void SixteenBitRowOverBlack(const QRgba64* row, int width, bool premultiplied, QRgb* out) {
  for (int x = 0; x < width; ++x) {
    const std::uint8_t red = ScaleBits(row[x].red(), 16);
    const std::uint8_t green = ScaleBits(row[x].green(), 16);
    const std::uint8_t blue = ScaleBits(row[x].blue(), 16);
    const std::uint8_t alpha = premultiplied ? std::uint8_t{255} : ScaleBits(row[x].alpha(), 16);
    out[x] = qRgb(OverBlack(red, alpha), OverBlack(green, alpha), OverBlack(blue, alpha));
  }
}

// Row `y` of `image` as shown over black, in `out` (image.width() pixels); false when there is no memory.
bool ShownRow(const QImage& image, int y, RowConversion conversion, QRgb* out) {
  const int width = image.width();
  if (conversion == RowConversion::kStraight) {
    StraightRowOverBlack(reinterpret_cast<const QRgb*>(image.constScanLine(y)), width, out);
    return true;
  }
  // Any other format is converted a row at a time, through an image that shares the row's bytes; Qt's
  // conversions between these formats move and widen channels exactly, without premultiplying.
  const QImage::Format format = image.format();
  QImage line(image.constScanLine(y), width, 1, image.bytesPerLine(), format);
  line.setColorTable(image.colorTable());
  const bool premultiplied = IsPremultiplied(format);
  if (conversion == RowConversion::kSixteenBit) {
    const QImage row = line.convertToFormat(premultiplied ? QImage::Format_RGBA64_Premultiplied
                                                          : QImage::Format_RGBA64);
    if (row.isNull()) return false;
    SixteenBitRowOverBlack(reinterpret_cast<const QRgba64*>(row.constScanLine(0)), width, premultiplied, out);
    return true;
  }
  const QImage row = line.convertToFormat(premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
  if (row.isNull()) return false;
  const auto* pixels = reinterpret_cast<const QRgb*>(row.constScanLine(0));
  if (premultiplied) {
    std::copy(pixels, pixels + width, out);
  } else {
    StraightRowOverBlack(pixels, width, out);
  }
  return true;
}

}  // namespace

QSize StoredAreaSize(QImageIOHandler::Transformations transformation) {
  return transformation.testFlag(QImageIOHandler::TransformationRotate90) ? QSize(kAreaHeight, kAreaWidth)
                                                                          : QSize(kAreaWidth, kAreaHeight);
}

QImage FitToArea(const QImage& image, QImageIOHandler::Transformations transformation, const AreaSamples* samples) {
  Q_ASSERT(!image.isNull());
  const QSize stored = StoredAreaSize(transformation);
  QImage fitted;
  if (image.format() == QImage::Format_RGB32 && image.size() == stored) {
    fitted = image;
  } else {
    AreaResampler resampler(image.size(), stored, AreaResampler::kQRgb, StoredRowsToMake(stored, transformation, samples));
    if (!resampler.IsValid()) return {};
    const RowConversion conversion = ConversionOf(image.format());
    std::vector<QRgb> shown;
    if (conversion != RowConversion::kAsStored) shown.resize(std::size_t(image.width()));
    for (int y = 0; y < image.height(); ++y) {
      if (!resampler.NeedsNextRow()) {
        resampler.SkipRow();
      } else if (conversion == RowConversion::kAsStored) {
        resampler.AddRow(image.constScanLine(y));
      } else {
        if (!ShownRow(image, y, conversion, shown.data())) return {};
        resampler.AddRow(shown.data());
      }
    }
    fitted = resampler.TakePicture();
  }
  return ApplyTransformation(std::move(fitted), transformation);
}

QImage RefitArea(const QImage& stretched, QSize upright, Fit fit) {
  Q_ASSERT(stretched.size() == QSize(kAreaWidth, kAreaHeight) && stretched.format() == QImage::Format_RGB32);
  if (fit == Fit::kStretch || upright.isEmpty()) return stretched;
  // Whole pixels of the stretched picture; `wider` when the picture is wider than the area's 4:3.
  const qint64 picture_across = qint64{upright.width()} * kAreaHeight;
  const qint64 area_across = qint64{kAreaWidth} * upright.height();
  const bool wider = picture_across > area_across;
  const auto scaled = [](int length, qint64 numerator, qint64 denominator) {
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
      resampler.AddRow(reinterpret_cast<const QRgb*>(stretched.constScanLine(y)) + left);
    }
    return resampler.TakePicture();
  }
  // The whole picture, shrunk along one direction to its own proportions, centred over black.
  const QSize part = wider ? QSize(kAreaWidth, scaled(kAreaHeight, area_across, picture_across))
                           : QSize(scaled(kAreaWidth, picture_across, area_across), kAreaHeight);
  AreaResampler resampler(QSize(kAreaWidth, kAreaHeight), part);
  if (!resampler.IsValid()) return {};
  for (int y = 0; y < kAreaHeight; ++y) resampler.AddRow(stretched.constScanLine(y));
  const QImage shrunk = resampler.TakePicture();
  QImage padded(kAreaWidth, kAreaHeight, QImage::Format_RGB32);
  if (padded.isNull()) return {};
  padded.fill(Qt::black);
  const int left = (kAreaWidth - part.width()) / 2;
  const int top = (kAreaHeight - part.height()) / 2;
  for (int y = 0; y < part.height(); ++y) {
    std::copy_n(reinterpret_cast<const QRgb*>(shrunk.constScanLine(y)), part.width(),
                reinterpret_cast<QRgb*>(padded.scanLine(top + y)) + left);
  }
  return padded;
}

}  // namespace skyloom::picture
