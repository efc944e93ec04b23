#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QSize>

namespace skyloom::picture {

// What turns a picture stored with EXIF orientation `orientation` upright: 1 upright, 2 mirrored left to
// right, 3 turned half round, 4 mirrored top to bottom, 5 transposed, 6 to be turned a quarter clockwise,
// 7 transversed, 8 to be turned a quarter anticlockwise. Other values need nothing.
[[nodiscard]] QImageIOHandler::Transformations ExifTransformation(int orientation);

// `image` mirrored as `transformation` says and then, for Rotate90, turned a quarter clockwise: the order
// in which Qt's image readers define these flags.
[[nodiscard]] QImage ApplyTransformation(QImage image, QImageIOHandler::Transformations transformation);

// The size of a picture stored `stored` once turned upright by `transformation`.
[[nodiscard]] QSize UprightSize(QSize stored, QImageIOHandler::Transformations transformation);

}  // namespace skyloom::picture
