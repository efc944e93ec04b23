#pragma once

#include <QImage>
#include <QtGlobal>

#include <span>
#include <variant>

#include "picture/picture_loader.h"

namespace skyloom::picture {

// Whether `data` is a PNG that DecodePng reads: one that is not interlaced, so that its rows come out in
// order. Interlaced ones are left to Qt's reader.
[[nodiscard]] bool IsSequentialPng(std::span<const unsigned char> data);

// Decodes the PNG `data` row by row straight into the picture of the area, so that the whole picture is
// never in memory: kAreaWidth x kAreaHeight, QImage::Format_RGB32, transparent pixels over black. Refuses
// data that ends before the last row, data libpng finds damaged, and a picture whose decoding would need
// more than kDecodeMemoryLimit, counting the `held_bytes` the data already takes in memory.
[[nodiscard]] std::variant<QImage, LoadError> DecodePng(std::span<const unsigned char> data, qint64 held_bytes);

}  // namespace skyloom::picture
