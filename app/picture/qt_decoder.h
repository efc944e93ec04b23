#pragma once

#include <QImage>
#include <QtGlobal>

#include <span>
#include <variant>

#include "app/picture/picture_loader.h"

namespace skyloom::picture {

// Decodes `data` with Qt's image readers, the format recognised from the content, the first frame of an
// animation, the orientation recorded in the file applied. Refuses data that no reader recognises, that
// its reader cannot decode or that stops before the picture is complete, and a picture whose decoding
// would need more than kDecodeMemoryLimit, counting the `held_bytes` the data already takes in memory.
// The image comes at its own size and in the format the reader chose.
[[nodiscard]] std::variant<QImage, LoadError> DecodeWithQt(std::span<const unsigned char> data, qint64 held_bytes);

}  // namespace skyloom::picture
