#include "picture/jpeg_decoder.h"

#include <QString>
#include <QtEndian>

#include <turbojpeg.h>

#include <array>
#include <memory>

#include "picture/area_resampler.h"
#include "picture/decode_limit.h"
#include "picture/fit_to_area.h"
#include "picture/jpeg_layout.h"
#include "picture/orientation.h"

namespace skyloom::picture {
namespace {

// Bytes in memory order B, G, R, A (or A, R, G, B on a big-endian machine) are the 0xAARRGGBB words of a
// 32-bit QImage; the decoder sets alpha to 0xFF.
constexpr int kPixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRA : TJPF_ARGB;
constexpr qint64 kBytesPerPixel = 4;

// Warnings after which every pixel is still the picture's own.
constexpr std::array<const char*, 4> kHarmlessWarnings = {
    "extraneous bytes before marker",  // stray bytes between segments, common in camera files
    "unknown JFIF revision", "Unknown Adobe color transform",
    "bad ICC marker",  // colour profiles are not used
};

struct HandleDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using DecompressHandle = std::unique_ptr<void, HandleDeleter>;

LoadError Damaged(const QString& detail) {
  return {LoadFailure::kDamaged, QStringLiteral("The JPEG data is damaged (%1)").arg(detail)};
}

bool IsHarmless(const char* message) {
  const QString text = QString::fromUtf8(message);
  for (const char* warning : kHarmlessWarnings) {
    if (text.contains(QLatin1String(warning))) return true;
  }
  return false;
}

// CMYK as Adobe applications store it in JPEG files, with every ink inverted.
void ConvertInvertedCmykToRgb(QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    auto* pixel = image.scanLine(y);
    for (int x = 0; x < image.width(); ++x, pixel += 4) {
      const int key = pixel[3];
      const QRgb rgb = qRgb(key * pixel[0] / 255, key * pixel[1] / 255, key * pixel[2] / 255);
      qToUnaligned(rgb, pixel);
    }
  }
}

}  // namespace

JpegScale ChooseJpegScale(int width, int height, QSize target) {
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  JpegScale best{1, 1, QSize(width, height)};
  for (int index = 0; factors != nullptr && index < count; ++index) {
    const tjscalingfactor factor = factors[index];
    if (factor.num > factor.denom) continue;
    const QSize scaled(TJSCALED(width, factor), TJSCALED(height, factor));
    if (scaled.width() >= target.width() && scaled.height() >= target.height() &&
        qint64{scaled.width()} * scaled.height() < qint64{best.size.width()} * best.size.height()) {
      best = {factor.num, factor.denom, scaled};
    }
  }
  return best;
}

std::variant<QImage, LoadError> DecodeJpeg(std::span<const unsigned char> data, qint64 held_bytes) {
  const JpegLayout layout = ReadJpegLayout(data);
  if (!layout.complete) {
    return LoadError{LoadFailure::kTruncated,
                     QStringLiteral("The file is truncated: the JPEG data ends before the picture does")};
  }
  if (!layout.has_frame) return Damaged(QStringLiteral("it holds no picture frame"));

  const DecompressHandle handle(tjInitDecompress());
  if (!handle) return Damaged(QString::fromUtf8(tjGetErrorStr2(nullptr)));
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(handle.get(), data.data(), data.size(), &width, &height, &subsampling, &colorspace) != 0) {
    return Damaged(QString::fromUtf8(tjGetErrorStr2(handle.get())));
  }

  const QImageIOHandler::Transformations upright = ExifTransformation(layout.orientation);
  const JpegScale scale = ChooseJpegScale(width, height, StoredAreaSize(upright));
  const qint64 decoded_bytes = qint64{scale.size.width()} * scale.size.height() * kBytesPerPixel;
  if (auto error = CheckDecodeMemory(
          QSize(width, height), held_bytes + WholeImageCoefficientBytes(layout) + decoded_bytes +
                                    AreaResampler::BytesNeeded(scale.size, StoredAreaSize(upright)) + kUprightBytes)) {
    return *error;
  }

  QImage image(scale.size, QImage::Format_RGB32);
  if (image.isNull()) return OutOfMemory();
  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  // Limiting the number of progressive scans keeps a hostile file from taking minutes.
  if (tjDecompress2(handle.get(), data.data(), data.size(), image.bits(), scale.size.width(),
                    static_cast<int>(image.bytesPerLine()), scale.size.height(), cmyk ? TJPF_CMYK : kPixelFormat,
                    TJFLAG_LIMITSCANS) != 0) {
    // Only the first warning's text is kept, and a fatal error after a warning still reports a warning,
    // so a stream is let through only when what was reported is known to leave the pixels intact.
    const char* message = tjGetErrorStr2(handle.get());
    if (tjGetErrorCode(handle.get()) != TJERR_WARNING || !IsHarmless(message)) {
      return Damaged(QString::fromUtf8(message));
    }
  }
  if (cmyk) ConvertInvertedCmykToRgb(image);
  QImage picture = FitToArea(image, upright);
  if (picture.isNull()) return OutOfMemory();
  return picture;
}

}  // namespace skyloom::picture
