/*
 * Brings a picture upright by a mirroring, a clockwise turn, or both. Orientation 1 and values
 * outside 1 to 8 leave it unchanged.
 */
#include "app/picture/orientation.h"

#include <QTransform>

namespace skyloom::picture {
namespace {

// Qt turns clockwise for a positive angle, since y grows downwards.
QImage TurnedClockwise(const QImage& image, int degrees) { return image.transformed(QTransform().rotate(degrees)); }

}  // namespace

QImage ApplyExifOrientation(QImage image, int orientation) {
  switch (orientation) {
    case 2:
      return std::move(image).mirrored(true, false);
    case 3:
      return std::move(image).mirrored(true, true);
    case 4:
      return std::move(image).mirrored(false, true);
    // The order matters: flipping top to bottom and then turning moves pixel (x, y) to (y, x),
    // while turning first would give the result of case 7.
    case 5:
      return TurnedClockwise(std::move(image).mirrored(false, true), 90);
    case 6:
      return TurnedClockwise(image, 90);
    case 7:
      return TurnedClockwise(std::move(image).mirrored(true, false), 90);
    case 8:
      return TurnedClockwise(image, 270);
    default:
      return image;
  }
}

}  // namespace skyloom::picture
