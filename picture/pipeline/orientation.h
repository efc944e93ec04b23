#pragma once

#include "picture/pipeline/raster.h"

namespace skyloom::picture {

// What turns a stored picture upright: mirrored left to right and flipped top to bottom first, then turned a
// quarter clockwise. The values are those of Qt's image readers' flags, in the same order of application,
// so that what a Qt reader says converts as it is.
enum class Transformation : unsigned {
  kNone = 0,
  kMirror = 1,
  kFlip = 2,
  kRotate180 = 3,
  kRotate90 = 4,
  kMirrorAndRotate90 = 5,
  kFlipAndRotate90 = 6,
  kRotate270 = 7,
};

// Whether `transformation` includes `step` (kMirror, kFlip or kRotate90).
[[nodiscard]] constexpr bool Has(Transformation transformation, Transformation step) {
  return (unsigned(transformation) & unsigned(step)) != 0;
}

// What turns a picture stored with EXIF orientation `orientation` upright: 1 upright, 2 mirrored left to
// right, 3 turned half round, 4 mirrored top to bottom, 5 transposed, 6 to be turned a quarter clockwise,
// 7 transversed, 8 to be turned a quarter anticlockwise. Other values need nothing.
[[nodiscard]] Transformation ExifTransformation(int orientation);

// `raster` mirrored as `transformation` says and then, for kRotate90, turned a quarter clockwise. Null
// without the memory for a turned copy.
[[nodiscard]] Raster ApplyTransformation(Raster raster, Transformation transformation);

// The size of a picture stored `stored` once turned upright by `transformation`.
[[nodiscard]] PixelSize UprightSize(PixelSize stored, Transformation transformation);

}  // namespace skyloom::picture
