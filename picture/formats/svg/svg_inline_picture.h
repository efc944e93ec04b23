#pragma once

#include <QByteArray>
#include <QSize>
#include <QStringView>
#include <QtGlobal>

namespace skyloom::picture {

// What a drawing carries in a data: reference: the text after the last "base64," decoded, its format told
// from its content. Only the formats librsvg draws are kept (through gdk-pixbuf, as the type named), and
// their sizes are read from their headers here, before anything is decoded.
struct InlinePicture {
  enum class Kind {
    kNothing,  // nothing drawn: another format, or an image whose size its header does not state
    kDrawing,  // SVG, to be made self-contained as the drawing around it is
    kImage,    // PNG, JPEG or GIF
  };
  Kind kind = Kind::kNothing;
  QByteArray bytes;
  QByteArray type;            // an image's, as its content shows it: the one it is handed over with
  QSize size;                 // an image's, as its header states it
  qint64 decoded_bytes = 0;   // its pixels as decoded, and any whole-picture buffers of the decoding
};

[[nodiscard]] InlinePicture ReadInlinePicture(QStringView reference);

}  // namespace skyloom::picture
