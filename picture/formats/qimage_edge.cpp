#include "picture/formats/qimage_edge.h"

#include <QPixelFormat>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "picture/pipeline/area_resampler.h"
#include "picture/pipeline/fit_to_area.h"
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

Raster FitToArea(const QImage& image, Transformation transformation, const AreaRequest& area) {
  Q_ASSERT(!image.isNull());
  Raster fitted;
  // An opaque picture of the area's size is the area picture, whatever the fit.
  if (image.format() == QImage::Format_RGB32 && SizeOf(image) == StoredAreaSize(transformation)) {
    fitted = RasterOf(image);
  } else {
    AreaResampler resampler(SizeOf(image), transformation, area, AreaResampler::kPixel);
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

QImage ImageOf(const Raster& raster) {
  if (raster.IsNull()) return {};
  // The image holds a share of the raster's memory until it is destroyed.
  auto* held = new std::shared_ptr<Pixel[]>(raster.SharedPixels());
  const auto release = [](void* info) { delete static_cast<std::shared_ptr<Pixel[]>*>(info); };
  QImage image(reinterpret_cast<uchar*>(held->get()), raster.Width(), raster.Height(),
               qsizetype{raster.Width()} * qsizetype{sizeof(Pixel)}, QImage::Format_RGB32, release, held);
  if (image.isNull()) release(held);
  return image;
}

Raster RasterOf(const QImage& image) {
  const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
  Raster raster = Raster::Allocate(SizeOf(rgb));
  if (raster.IsNull() || rgb.isNull()) return {};
  for (int y = 0; y < rgb.height(); ++y) {
    std::memcpy(raster.Row(y), rgb.constScanLine(y), std::size_t(rgb.width()) * sizeof(Pixel));
  }
  return raster;
}

QImage PictureFromImage(const QImage& image) { return ImageOf(FitToArea(image, Transformation::kNone, {})); }

}  // namespace skyloom::picture
