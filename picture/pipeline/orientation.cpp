/*
 * Maps an EXIF orientation to mirror, flip and quarter-turn steps and carries them out on a
 * raster; the steps are bits of one value, so a half turn is mirror plus flip and needs no code of
 * its own.
 */
#include "picture/pipeline/orientation.h"

#include <algorithm>
#include <utility>

namespace skyloom::picture {

Transformation ExifTransformation(int orientation) {
  switch (orientation) {
    case 2:
      return Transformation::kMirror;
    case 3:
      return Transformation::kRotate180;
    case 4:
      return Transformation::kFlip;
    // Swaps rows and columns: the flip sends pixel (x, y) to row height - 1 - y, and the quarter
    // turn then puts it at column y, row x.
    case 5:
      return Transformation::kFlipAndRotate90;
    case 6:
      return Transformation::kRotate90;
    case 7:
      return Transformation::kMirrorAndRotate90;
    case 8:
      return Transformation::kRotate270;
    default:
      return Transformation::kNone;
  }
}

Raster ApplyTransformation(Raster raster, Transformation transformation) {
  if (raster.IsNull()) return raster;
  const int width = raster.Width();
  const int height = raster.Height();
  // Mirrored and flipped in place; the raster is the caller's own.
  if (Has(transformation, Transformation::kMirror)) {
    for (int y = 0; y < height; ++y) std::reverse(raster.Row(y), raster.Row(y) + width);
  }
  if (Has(transformation, Transformation::kFlip)) {
    // Stops at the middle, or each pair would be swapped back; an odd middle row stays put.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
      std::swap_ranges(raster.Row(top), raster.Row(top) + width, raster.Row(bottom));
    }
  }
  if (!Has(transformation, Transformation::kRotate90)) return raster;
  // A quarter clockwise: the bottom row becomes the left column.
  Raster turned = Raster::Allocate(raster.Size().transposed());
  if (turned.IsNull()) return turned;
  for (int y = 0; y < width; ++y) {
    Pixel* out = turned.Row(y);
    // For a raster 3 wide and 2 high, turned row 0 takes column 0 of row 1, then of row 0.
    for (int x = 0; x < height; ++x) out[x] = raster.Row(height - 1 - x)[y];
  }
  return turned;
}

PixelSize UprightSize(PixelSize stored, Transformation transformation) {
  return Has(transformation, Transformation::kRotate90) ? stored.transposed() : stored;
}

}  // namespace skyloom::picture
