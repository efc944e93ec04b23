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
namespace {

// Sizes of up to 2^31 - 1 a side: the product fits, and stays far below overflow at many bytes a pixel.
qint64 PixelsOf(QSize size) { return std::min(qint64{size.width()} * size.height(), qint64{1} << 50); }

}  // namespace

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
  // gdk-pixbuf decodes to 8-bit RGB or RGBA, and librsvg keeps each picture as 32-bit pixels; `buffers`
  // is what the decoding holds besides, in bytes a pixel.
  const auto image = [&](QSize size, const char* type, qint64 buffers) {
    if (size.isEmpty()) return picture;
    picture.kind = InlinePicture::Kind::kImage;
    picture.type = type;
    picture.size = size;
    picture.decoded_bytes = PixelsOf(size) * (4 + buffers);
    return picture;
  };
  // PNG and JPEG headers are read by this program's own readers, which print nothing of a damaged one.
  if (LooksLikePng(bytes)) {
    const PngLayout layout = ReadPngLayout(bytes);
    if (!layout.has_header || layout.width > INT_MAX || layout.height > INT_MAX) return picture;
    return image(QSize(int(layout.width), int(layout.height)), "image/png", 0);
  }
  if (LooksLikeJpeg(bytes)) {
    const JpegLayout layout = ReadJpegLayout(bytes);
    // One this program's own decoder refuses, since libjpeg would make up most of it at length, is left out.
    if (!layout.has_frame || layout.unexpected != nullptr || FirstStarvedScan(layout) >= 0) return picture;
    // Progressive coding keeps the coefficients of the whole picture, two bytes a pixel of each component.
    const qint64 coefficients = layout.whole_image_coefficients ? 2 * qint64(layout.components.size()) : 0;
    return image(QSize(layout.width, layout.height), "image/jpeg", coefficients);
  }
  if (!picture.bytes.startsWith("GIF87a") && !picture.bytes.startsWith("GIF89a")) return picture;
  // Its size is read by Qt's GIF reader; without Qt's readers nothing of it is drawn.
  const QtReaders* qt = LoadQtReaders();
  if (qt == nullptr) return picture;
  const PixelSize size = qt->read_header(bytes, "gif").size;
  if (size.empty()) return picture;
  // gdk-pixbuf reads every frame of an animation, each taken to be kept as a picture of its own.
  const qint64 frames = std::max(qt->image_count(bytes, "gif"), 1);
  return image(QSize(size.width(), size.height()), "image/gif", 4 * frames);
}

}  // namespace skyloom::picture
