/*
 * Turns encoded picture bytes held in memory into a QImage through Qt's readers, or into a
 * LoadError that tells which step refused them. The bytes are wrapped in a buffer, and the reader
 * is asked first whether it recognises them, then for the picture's size, pixel format and
 * orientation. The memory estimate and the truncation test use those answers before the pixels are
 * read, so a picture refused there costs no full decoding.
 */
#include "app/picture/qt_decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageIOHandler>
#include <QImageReader>
#include <QString>

#include "app/picture/decode_limit.h"
#include "app/picture/truncation.h"

namespace skyloom::picture {
namespace {

constexpr qint64 kBytesPerAreaPixel = 4;

// The decoded image, plus the 32-bit copy that PictureFromImage makes of any other format, plus the copy
// that turning the picture upright makes.
qint64 DecodingBytes(const QImageReader& reader, QSize size) {
  // Widening to qint64 before multiplying keeps a large width times height from overflowing int. A
  // 4000 x 3000 picture in 24-bit RGB888 takes 36,000,000 bytes decoded and 48,000,000 converted,
  // 84,000,000 in all, and 36,000,000 more if it has to be turned.
  const qint64 pixels = qint64{size.width()} * size.height();
  const QImage::Format format = reader.imageFormat();
  const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
  // Rounded up to a whole byte for formats under 8 bits a pixel: 9 pixels at 1 bit take 2 bytes.
  const qint64 decoded = (pixels * bits + 7) / 8;
  const bool converted_in_place = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                                  format == QImage::Format_ARGB32_Premultiplied;
  const qint64 converted = converted_in_place ? 0 : pixels * kBytesPerAreaPixel;
  const qint64 turned = reader.transformation() == QImageIOHandler::TransformationNone ? 0 : decoded;
  return decoded + converted + turned;
}

}  // namespace

std::variant<QImage, LoadError> DecodeWithQt(std::span<const unsigned char> data, qint64 held_bytes) {
  // fromRawData copies nothing, so the caller's `data` has to stay alive and unchanged until the
  // reader is done.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                             static_cast<qsizetype>(data.size()));
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return LoadError{LoadFailure::kCannotRead, buffer.errorString()};
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  if (!reader.canRead()) {
    return LoadError{LoadFailure::kNotPicture, QStringLiteral("The file is not a picture in any format this program reads")};
  }
  const QSize size = reader.size();
  if (size.isValid()) {
    if (auto error = CheckDecodeMemory(size, held_bytes + DecodingBytes(reader, size) + kAreaBytes)) return *error;
  }
  if (EndsBeforePicture(reader.format(), data)) {
    return LoadError{LoadFailure::kTruncated, QStringLiteral("The file is truncated: the %1 data ends before the picture does")
                                                  .arg(QString::fromLatin1(reader.format().toUpper()))};
  }
  // The limit is the process's; the estimate above has already kept the decoding within it.
  QImageReader::setAllocationLimit(static_cast<int>(kDecodeMemoryLimit >> 20));
  QImage image = reader.read();
  if (image.isNull()) {
    return LoadError{LoadFailure::kDamaged, QStringLiteral("The %1 data is damaged or incomplete (%2)")
                                                .arg(QString::fromLatin1(reader.format().toUpper()), reader.errorString())};
  }
  return image;
}

}  // namespace skyloom::picture
