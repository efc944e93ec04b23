#include "picture/pipeline/orientation.h"

#include <QTransform>

#include <utility>

namespace skyloom::picture {

QImageIOHandler::Transformations ExifTransformation(int orientation) {
  switch (orientation) {
    case 2:
      return QImageIOHandler::TransformationMirror;
    case 3:
      return QImageIOHandler::TransformationRotate180;
    case 4:
      return QImageIOHandler::TransformationFlip;
    case 5:
      return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
      return QImageIOHandler::TransformationRotate90;
    case 7:
      return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
      return QImageIOHandler::TransformationRotate270;
    default:
      return QImageIOHandler::TransformationNone;
  }
}

QImage ApplyTransformation(QImage image, QImageIOHandler::Transformations transformation) {
  const bool mirror = transformation.testFlag(QImageIOHandler::TransformationMirror);
  const bool flip = transformation.testFlag(QImageIOHandler::TransformationFlip);
  if (mirror || flip) image = std::move(image).mirrored(mirror, flip);
  // Qt turns clockwise for a positive angle, since y grows downwards.
  if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
    image = image.transformed(QTransform().rotate(90));
  return image;
}

QSize UprightSize(QSize stored, QImageIOHandler::Transformations transformation) {
  return transformation.testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

}  // namespace skyloom::picture
