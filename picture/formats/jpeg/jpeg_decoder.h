#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/load_error.h"

namespace skyloom::picture {

// A DCT scale of the decoder and the size it gives.
struct JpegScale {
  int numerator = 1;
  int denominator = 1;
  QSize size;
};

// The smallest scale, at most 1/1, at which a `width` x `height` JPEG still covers `target` in both
// directions; 1/1 when even that does not.
[[nodiscard]] JpegScale ChooseJpegScale(int width, int height, QSize target);

// Decodes the JPEG stream `data` at the smallest DCT scale that still covers the picture area once the
// picture stands upright, and fits it to the area upright: the pixels FitToArea makes of the decoded
// picture, though its rows are stretched a strip at a time as they are decoded and never held whole. Refuses a stream that has lost
// its end, one the decoder cannot read as it stands (its warnings about damaged data included), and one
// whose decoding would need more than kDecodeMemoryLimit, counting the `held_bytes` that the stream
// already takes in memory.
[[nodiscard]] std::variant<QImage, LoadError> DecodeJpeg(std::span<const unsigned char> data, qint64 held_bytes);

// The JPEG stream `data` embedded in another file, a camera's preview, decoded with every check DecodeJpeg
// makes and fitted to the area turned by `upright`, the file's own orientation, rather than by any the
// stream states. Its size is not reported as the picture's, and its errors call it the camera's preview.
[[nodiscard]] std::variant<QImage, LoadError> DecodeJpegPreview(std::span<const unsigned char> data, qint64 held_bytes,
                                                                QImageIOHandler::Transformations upright);

}  // namespace skyloom::picture
