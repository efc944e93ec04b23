#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QSize>

#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/pipeline/orientation.h"
#include "picture/pipeline/raster.h"

namespace skyloom::picture {

// Where Qt Gui's images meet the pipeline: Qt's readers (in the module of qt_readers.h) hand their QImage over
// here, and the window and the tests see the loaded area raster as a QImage. Not part of the loader itself,
// which needs nothing of Qt Gui: a library of its own (skyloom_picture_qt) that only they link.

[[nodiscard]] inline PixelSize SizeOf(const QImage& image) { return {image.width(), image.height()}; }
[[nodiscard]] inline PixelSize SizeOf(QSize size) { return {size.width(), size.height()}; }
[[nodiscard]] inline QSize QSizeOf(PixelSize size) { return {size.width(), size.height()}; }
// What a Qt reader's flags say, as the pipeline's (the values are the same).
[[nodiscard]] inline Transformation TransformationOf(QImageIOHandler::Transformations flags) {
  return static_cast<Transformation>(unsigned(flags.toInt()) & 7u);
}

// `image` (not null, any format) composited over black, stretched by AreaResampler to the stored area
// size and then turned upright by `transformation`: the area picture. Every channel is first scaled to 8
// bits (ScaleBits) and a straight, non-premultiplied pixel is then put over black by OverBlack, so that each
// pixel is shown as the rules of pixel_rules.h say whichever reader made it; a premultiplied pixel already
// holds the colour it shows over black. The image is converted one row at a time, never as a whole; with
// the area's samples, only the rows that hold them are made (see area_rows.h), and the rows no made row draws on are
// not even converted. The picture is fitted as `area` asks (PlaceInArea). Null when there is no memory.
[[nodiscard]] Raster FitToArea(const QImage& image, Transformation transformation, const AreaRequest& area);


// `raster` as a QImage::Format_RGB32 image that shares its pixels (no copy); null for a null raster.
[[nodiscard]] QImage ImageOf(const Raster& raster);

// A copy of `image`'s pixels as QImage::Format_RGB32 holds them; null without the memory.
[[nodiscard]] Raster RasterOf(const QImage& image);

// `image` (not null, any size and format) as the picture area displays it: composited over black and
// stretched to kAreaWidth x kAreaHeight without keeping proportions, by area averaging along a direction
// that shrinks and by interpolation along one that grows, as a loaded picture is. An opaque image of exactly
// that size comes back pixel for pixel. QImage::Format_RGB32, or null when there is no memory for the work.
[[nodiscard]] QImage PictureFromImage(const QImage& image);

}  // namespace skyloom::picture
