#pragma once

#include <QByteArray>
#include <QSize>
#include <QStringView>
#include <QtGlobal>

namespace skyloom::picture {

// What a drawing carries in a data: reference, read as Qt Svg reads it in the drawing program: the text
// after the last "base64," decoded, its format told from its content as QImage tells it there.
struct InlinePicture {
  enum class Kind {
    kNothing,  // nothing Qt would draw, or an image whose size its header does not state
    kDrawing,  // SVG, to be made self-contained as the drawing around it is
    kImage,
  };
  Kind kind = Kind::kNothing;
  QByteArray bytes;
  QSize size;                 // an image's, as its header states it
  qint64 decoded_bytes = 0;   // an image's pixels as Qt keeps them
};

[[nodiscard]] InlinePicture ReadInlinePicture(QStringView reference);

}  // namespace skyloom::picture
