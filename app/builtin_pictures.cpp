/*
 * Loads the built-in pictures from the program's Qt resources, decoding afresh on each call.
 */
#include "app/builtin_pictures.h"

#include <QPixmap>

namespace skyloom::app {
namespace {

QImage Resource(const char* name) {
  QImage image(QStringLiteral(":/skyloom/") + QLatin1String(name));
  // A debug build stops here, with the resource's name, when a picture cannot be loaded.
  Q_ASSERT_X(!image.isNull(), "BuiltinPictures", name);
  return image;
}

}  // namespace

QImage BuiltinGalaxy() { return Resource("galaxy.jpg"); }
QImage BuiltinBanner() { return Resource("banner.jpg"); }
QImage BuiltinSplash() { return Resource("splash.jpg"); }
QImage BuiltinIconImage() { return Resource("icon.png"); }
QIcon BuiltinIcon() { return QIcon(QPixmap::fromImage(BuiltinIconImage())); }

}  // namespace skyloom::app
