#include "picture/formats/qt/qt_decoder.h"

#include <QByteArray>
#include <QString>

#include "picture/formats/qt/mng_layout.h"
#include "picture/formats/qt/qt_reader_format.h"
#include "picture/formats/qt/qt_readers.h"
#include "picture/input/truncation.h"
#include "picture/libraries/library_diagnostics.h"
#include "picture/limits/decode_limit.h"
#include "picture/pipeline/area_resampler.h"
#include "picture/pipeline/orientation.h"

namespace skyloom::picture {
namespace {

// The decoded image, and a row of it converted at a time.
qint64 DecodingBytes(const QByteArray& format_name, const QtImageHeader& header) {
  // Qt's XPM reader reports an indexed picture for a few colours, but Qt's allocation limit counts its
  // image at 4 bytes a pixel (a 16500 x 16500 XPM is refused at 1024 MiB, 16000 x 16000 is not); counted
  // so, it is refused here as too large instead of coming back from the reader as unreadable.
  const int bits = header.bits_per_pixel == 0 || format_name == "xpm" ? 32 : header.bits_per_pixel;
  const PixelSize size = header.size;
  const qint64 decoded = (qint64{size.width()} * bits + 31) / 32 * 4 * size.height();
  return decoded + qint64{size.width()} * 4;
}

}  // namespace

DecodeOutcome DecodeWithQt(const DecodeRequest& request) {
  const std::span<const unsigned char> data = request.data;
  const qint64 held_bytes = request.held_bytes;
  const QtReaders* qt = LoadQtReaders();
  const QByteArray format = QtReaderFormat(data);
  // The only compressed pictures are compressed drawings, and the drawing reader takes every one that
  // unpacks to the start of a drawing: what reaches here does not.
  const bool compressed = data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B;
  if (format.isEmpty() && compressed) {
    return LoadError{LoadFailure::kDamaged, QStringLiteral("The SVG data is damaged (it does not start as a drawing does)")};
  }
  if (qt == nullptr) return MissingQtReaders();
  if (format.isEmpty()) {
    return LoadError{LoadFailure::kNotPicture,
                     QStringLiteral("The file is not a picture in any format this program reads")};
  }
  const QString format_name = QString::fromLatin1(format.toUpper());
  // Qt's readers print a line of their own for what they refuse; the reason given is the program's.
  const QuietDiagnostics quiet;
  const QtImageHeader header = qt->read_header(data, format);
  const Transformation upright = header.transformation;
  if (format == "mng") {
    // The MNG library allocates every image the stream holds at its own size, whatever the frame's: checked
    // before the reader is asked anything more, and the frame's decoding then as any other picture's.
    const MngLargestImage image = FindLargestMngImage(data);
    if (auto error = CheckDecodeMemory(image.width, image.height, held_bytes + image.bytes + kUprightBytes)) {
      return *error;
    }
  }
  if (!header.size.empty()) {
    const DecodeCost cost{header.size, DecodingBytes(format, header), header.size, AreaResampler::kPixel};
    if (auto error = CheckDecodeCost(request, cost)) return *error;
  }
  if (EndsBeforePicture(format, data)) {
    return LoadError{
        LoadFailure::kTruncated,
        QStringLiteral("The file is truncated: the %1 data ends before the picture does").arg(format_name)};
  }
  if (HoldsFarFewerPixels(format, data)) {
    return LoadError{
        LoadFailure::kDamaged,
        QStringLiteral("The %1 data is damaged: its codes hold far fewer pixels than the %2 x %3 it declares")
            .arg(format_name)
            .arg(header.size.width())
            .arg(header.size.height())};
  }
  // The estimate above has already kept the decoding within the limit, which Qt applies as well.
  QtAreaPicture read =
      qt->read_to_area(data, format, upright, request.area, static_cast<int>(DecodeMemoryLimit() >> 20));
  if (!read.error.isEmpty()) {
    return LoadError{LoadFailure::kDamaged,
                     QStringLiteral("The %1 data is damaged or incomplete (%2)").arg(format_name, read.error)};
  }
  return Decoded(std::move(read.area), UprightSize(read.read_size, upright));
}

}  // namespace skyloom::picture
