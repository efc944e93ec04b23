#include "picture/svg_inline_picture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <span>

#include "picture/svg_decoder.h"

namespace skyloom::picture {

InlinePicture ReadInlinePicture(QStringView reference) {
  InlinePicture picture;
  const qsizetype base64 = reference.lastIndexOf(u"base64,");
  if (base64 < 0) return picture;
  picture.bytes = QByteArray::fromBase64(reference.mid(base64 + 7).toLatin1());
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(picture.bytes.constData()),
                                             std::size_t(picture.bytes.size()));
  if (LooksLikeSvg(bytes)) {
    picture.kind = InlinePicture::Kind::kDrawing;
    return picture;
  }
  QBuffer buffer(&picture.bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return picture;
  const QByteArray format = QImageReader::imageFormat(&buffer);
  if (format.isEmpty()) return picture;
  if (format.startsWith("svg")) {
    picture.kind = InlinePicture::Kind::kDrawing;
    return picture;
  }
  QImageReader reader(&buffer, format);
  reader.setAutoDetectImageFormat(false);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return picture;
  // Qt Svg keeps a 32-bit image premultiplied, converted from the image decoded; deeper ones as decoded.
  // Readers that state no format before decoding are taken to decode 64-bit pixels, but for those of
  // formats that have no deeper ones.
  const QImage::Format decoded = reader.imageFormat();
  const bool eight_bit_format = format == "webp" || format == "jpeg" || format == "gif" || format == "bmp";
  const int bits = decoded != QImage::Format_Invalid ? std::max(32, int(QImage::toPixelFormat(decoded).bitsPerPixel()))
                   : eight_bit_format                ? 32
                                                     : 64;
  picture.kind = InlinePicture::Kind::kImage;
  picture.size = size;
  picture.decoded_bytes = qint64{size.width()} * size.height() * (bits / 8);
  return picture;
}

}  // namespace skyloom::picture
