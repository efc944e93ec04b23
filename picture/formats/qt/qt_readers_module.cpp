// The module of Qt's image readers (see qt_readers.h), opened by the loader when data first needs them.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "picture/formats/qimage_edge.h"
#include "picture/formats/qt/qt_readers.h"

namespace skyloom::picture {
namespace {

// A view of the bytes, not a copy; the buffer reads it as a device.
QByteArray ViewOf(std::span<const unsigned char> data) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

// A reader of one format alone: left to itself, Qt would go on to every other reader it has, loading every
// picture plugin.
void AskOnly(QImageReader& reader) { reader.setAutoDetectImageFormat(false); }

QByteArray FirstReader(std::span<const unsigned char> data, const QList<QByteArray>& readers) {
  QByteArray view = ViewOf(data);
  for (const QByteArray& format : readers) {
    QBuffer buffer(&view);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer, format);
    AskOnly(reader);
    if (reader.canRead()) return format;
  }
  return {};
}

QtImageHeader ReadHeader(std::span<const unsigned char> data, const QByteArray& format) {
  QByteArray view = ViewOf(data);
  QBuffer buffer(&view);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer, format);
  AskOnly(reader);
  QtImageHeader header;
  header.transformation = TransformationOf(reader.transformation());
  const QSize size = reader.size();
  if (size.isValid()) header.size = SizeOf(size);
  const QImage::Format decoded = reader.imageFormat();
  if (decoded != QImage::Format_Invalid) header.bits_per_pixel = QImage::toPixelFormat(decoded).bitsPerPixel();
  return header;
}

int ImageCount(std::span<const unsigned char> data, const QByteArray& format) {
  QByteArray view = ViewOf(data);
  QBuffer buffer(&view);
  if (!buffer.open(QIODevice::ReadOnly)) return 0;
  QImageReader reader(&buffer, format);
  AskOnly(reader);
  return std::max(reader.imageCount(), 0);
}

QtAreaPicture ReadToArea(std::span<const unsigned char> data, const QByteArray& format, Transformation transformation,
                         const AreaRequest& area, int allocation_limit_mib) {
  // The limit is the process's, and the same for every load.
  static std::once_flag limit_set;
  std::call_once(limit_set, [allocation_limit_mib] { QImageReader::setAllocationLimit(allocation_limit_mib); });
  QByteArray view = ViewOf(data);
  QBuffer buffer(&view);
  if (!buffer.open(QIODevice::ReadOnly)) return {{}, {}, buffer.errorString()};
  QImageReader reader(&buffer, format);
  AskOnly(reader);
  // The picture is turned upright after it is stretched, when it is small.
  reader.setAutoTransform(false);
  const QImage image = reader.read();
  if (image.isNull()) {
    const QString reason = reader.errorString();
    return {{}, {}, reason.isEmpty() ? QStringLiteral("Unknown error") : reason};
  }
  return {FitToArea(image, transformation, area), SizeOf(image), {}};
}

constexpr QtReaders kQtReaders{FirstReader, ReadHeader, ImageCount, ReadToArea};

}  // namespace
}  // namespace skyloom::picture

extern "C" __attribute__((visibility("default"))) const skyloom::picture::QtReaders* skyloom_qt_readers(
    const char* version, std::size_t table_size) noexcept {
  static_assert(std::is_same_v<decltype(skyloom_qt_readers), skyloom::picture::QtReadersEntry>);
  if (std::strcmp(version, SKYLOOM_VERSION) != 0 || table_size != sizeof(skyloom::picture::QtReaders)) return nullptr;
  return &skyloom::picture::kQtReaders;
}
