/*
 * Turns a file or device into an opaque 640 x 480 RGB32 picture, or into an error that says why
 * not. The path overload deals with folders and files that will not open, then passes the open
 * file to the device overload. That one reads the bytes, has them decoded and brings the result to
 * the common size and format. The first step to fail ends the load.
 */
#include "app/picture/picture_loader.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <utility>
#include <variant>

#include "app/picture/jpeg_decoder.h"
#include "app/picture/jpeg_layout.h"
#include "app/picture/picture_bytes.h"
#include "app/picture/decode_limit.h"
#include "app/picture/qt_decoder.h"

namespace skyloom::picture {
namespace {

LoadResult Failed(LoadError error) { return {QImage(), std::move(error)}; }

// Over black a pixel shows its premultiplied colour, so making it opaque is all the compositing needed.
void MakeOpaque(QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    auto* pixel = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Half-transparent white, premultiplied as 0x80808080, becomes the opaque grey 0xFF808080.
    for (int x = 0; x < image.width(); ++x) pixel[x] |= 0xFF000000u;
  }
  // Both formats use the same 32-bit layout, so only the label changes and no pixel is copied.
  image.reinterpretAsFormat(QImage::Format_RGB32);
}

}  // namespace

QImage PictureFromImage(QImage image) {
  Q_ASSERT(!image.isNull());
  // Averaging premultiplied pixels keeps the colour of fully transparent ones out of their neighbours.
  image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  // Qt returns a null image when memory for a conversion or scaling runs out; LoadPicture reports
  // that as an error.
  if (image.isNull()) return image;
  if (image.width() != kAreaWidth || image.height() != kAreaHeight) {
    // Qt's smooth scaling averages the covered area when shrinking and interpolates when enlarging.
    image = image.scaled(kAreaWidth, kAreaHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull()) return image;
  }
  if (image.format() != QImage::Format_RGB32) {
    // MakeOpaque relies on premultiplied pixels, whatever format the scaling returned.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    MakeOpaque(image);
  }
  return image;
}

LoadResult LoadPicture(const QString& path) {
  if (QFileInfo(path).isDir()) return Failed({LoadFailure::kFolder, QStringLiteral("It is a folder, not a picture file")});
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Failed({LoadFailure::kCannotRead, file.errorString()});
  return LoadPicture(file);
}

LoadResult LoadPicture(QIODevice& device) {
  PictureBytes bytes;
  if (auto error = bytes.Read(device, kDecodeMemoryLimit)) return Failed(std::move(*error));
  if (bytes.Data().empty()) return Failed({LoadFailure::kEmpty, QStringLiteral("The file is empty")});
  // The content picks the decoder, so a JPEG with a wrong file extension still reaches the JPEG
  // decoder.
  auto decoded = LooksLikeJpeg(bytes.Data()) ? DecodeJpeg(bytes.Data(), bytes.HeldBytes())
                                             : DecodeWithQt(bytes.Data(), bytes.HeldBytes());
  if (auto* error = std::get_if<LoadError>(&decoded)) return Failed(std::move(*error));
  QImage picture = PictureFromImage(std::get<QImage>(std::move(decoded)));
  if (picture.isNull()) return Failed(OutOfMemory());
  return {std::move(picture), std::nullopt};
}

}  // namespace skyloom::picture
