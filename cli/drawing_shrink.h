#pragma once

#include "cli/background_drawing.h"

namespace skyloom::cli {

// Shrinks `from` into `to`, which is narrower and lower (both), by the area average of Qt's smooth
// scaling (QImage::scaled with Qt::SmoothTransformation of an opaque RGB32 image), pixel for pixel the
// same: each output pixel weighs the source pixels its area covers in 14-bit fixed point along each side,
// the first source pixel by the part of it inside, every one after it wholly until what is left goes to
// the last; the sums along a row keep 10 bits of their fraction, and the result is the whole part. Opaque.
void ShrinkDrawing(PixelRows from, PixelRows to);

}  // namespace skyloom::cli
