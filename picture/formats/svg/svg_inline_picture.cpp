#include "picture/formats/svg/svg_inline_picture.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <span>

#include "picture/formats/jpeg/jpeg_layout.h"
#include "picture/formats/png/png_layout.h"
#include "picture/formats/qt/qt_readers.h"
#include "picture/formats/svg/svg_decoder.h"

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
  const auto image = [&](QSize size, int bits) {
    if (size.isEmpty()) return picture;
    picture.kind = InlinePicture::Kind::kImage;
    picture.size = size;
    // Sizes of up to 2^31 - 1 a side: the product fits, and stays far below overflow at 8 bytes a pixel.
    picture.decoded_bytes = std::min(qint64{size.width()} * size.height(), qint64{1} << 50) * (bits / 8);
    return picture;
  };
  // PNG and JPEG headers are read by this program's own readers, which print nothing of a damaged one.
  if (LooksLikePng(bytes)) {
    const PngLayout layout = ReadPngLayout(bytes);
    if (!layout.has_header || layout.width > INT_MAX || layout.height > INT_MAX) return picture;
    return image(QSize(int(layout.width), int(layout.height)), layout.bit_depth == 16 ? 64 : 32);
  }
  if (LooksLikeJpeg(bytes)) {
    const JpegLayout layout = ReadJpegLayout(bytes);
    if (!layout.has_frame) return picture;
    return image(QSize(layout.width, layout.height), 32);
  }
  // Any other format is told and its header read by Qt's readers, as Qt Svg tells and reads it; without them
  // nothing of it is drawn.
  const QtReaders* qt = LoadQtReaders();
  if (qt == nullptr) return picture;
  const QByteArray format = qt->image_format(bytes);
  if (format.isEmpty()) return picture;
  if (format.startsWith("svg")) {
    picture.kind = InlinePicture::Kind::kDrawing;
    return picture;
  }
  const QtImageHeader header = qt->read_header(bytes, format);
  if (header.size.empty()) return picture;
  // Qt Svg keeps a 32-bit image premultiplied, converted from the image decoded; deeper ones as decoded.
  // Readers that state no format before decoding are taken to decode 64-bit pixels, but for those of
  // formats that have no deeper ones.
  const bool eight_bit_format = format == "webp" || format == "jpeg" || format == "gif" || format == "bmp";
  const int bits = header.bits_per_pixel != 0 ? std::max(32, header.bits_per_pixel) : eight_bit_format ? 32 : 64;
  return image(QSize(header.size.width(), header.size.height()), bits);
}

}  // namespace skyloom::picture
