#pragma once

#include <QByteArrayView>

#include <span>

namespace skyloom::picture {

// Whether `data`, which Qt's readers take for `format` ("bmp", "gif", "xbm"), stops before the picture it
// describes is complete. Qt's readers of these formats fill what is missing with a background colour and
// report success. Other formats, and data too malformed to tell, give false: their readers fail by themselves.
[[nodiscard]] bool EndsBeforePicture(QByteArrayView format, std::span<const unsigned char> data);

// Whether `data` declares far more pixels than its bytes can code: a run-length BMP that skips or ends
// early expands a few bytes into millions of blank rows, which would cost its decoding seconds.
[[nodiscard]] bool HoldsFarFewerPixels(QByteArrayView format, std::span<const unsigned char> data);

}  // namespace skyloom::picture
