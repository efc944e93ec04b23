#pragma once

#include <QImage>

namespace skyloom::picture {

// `image` turned and mirrored so that a picture stored with EXIF orientation `orientation` (1 to 8, see
// ExifOrientation) stands upright. Orientations 5 to 8 swap width and height.
[[nodiscard]] QImage ApplyExifOrientation(QImage image, int orientation);

}  // namespace skyloom::picture
