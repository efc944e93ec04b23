#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QSize>

#include "picture/fit.h"

namespace skyloom::picture {

// The size a picture stored with `transformation` must be stretched to so that it fills the area once
// turned upright: the area's size, with width and height swapped for a quarter turn.
[[nodiscard]] QSize StoredAreaSize(QImageIOHandler::Transformations transformation);

// `image` (not null, any format) composited over black, stretched by AreaResampler to the stored area
// size and then turned upright by `transformation`: kAreaWidth x kAreaHeight, QImage::Format_RGB32.
// Every channel is first scaled to 8 bits (ScaleBits) and a straight, non-premultiplied pixel is then put
// over black by OverBlack, so that each pixel is shown as the rules of pixel_rules.h say whichever reader
// made it; a premultiplied pixel already holds the colour it shows over black. The image is converted one
// row at a time, never as a whole, and inside an AreaRowsScope only the rows it asks for are made (see
// area_rows.h); the rows no made row draws on are not even converted. Null when there is no memory for the work. Inside a load, the size of
// `image` turned upright is noted as the picture's own unless its decoder states another (see source_size.h).
[[nodiscard]] QImage FitToArea(const QImage& image, QImageIOHandler::Transformations transformation);

// The area picture `stretched` (as FitToArea makes it) of a picture `upright` pixels in size once turned
// upright, fitted as `fit` asks instead: kStretch gives it back as it is; kCrop stretches the middle of it
// that has the picture's own proportions to the whole area; kPad shrinks it to the largest size of the
// picture's own proportions that fits the area and centres that over black. Null without the memory.
[[nodiscard]] QImage RefitArea(const QImage& stretched, QSize upright, Fit fit);

}  // namespace skyloom::picture
