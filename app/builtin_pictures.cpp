/*
 * Decodes the built-in pictures from the Qt resources on each call, keeping no cache; the icon and
 * pixmap functions convert those images, so they need the GUI application object to exist.
 */
#include "app/builtin_pictures.h"

#include <QPixmap>

namespace skyloom::app {
namespace {

QImage Resource(const char* name) {
  QImage image(QStringLiteral(":/skyloom/") + QLatin1String(name));
  // Checked only where Qt's asserts are on; elsewhere an unreadable name gives a null image.
  Q_ASSERT_X(!image.isNull(), "BuiltinPictures", name);
  return image;
}

}  // namespace

QImage BuiltinGalaxy() { return Resource("galaxy.jpg"); }
QImage BuiltinBanner() { return Resource("banner.jpg"); }
QImage BuiltinSplash() { return Resource("splash.jpg"); }
QImage BuiltinIconImage() { return Resource("icon.png"); }
QIcon BuiltinIcon() {
  QIcon icon(QPixmap::fromImage(BuiltinIconImage()));
  icon.addPixmap(QPixmap::fromImage(Resource("icon@2x.png")));
  return icon;
}

QPixmap BuiltinArtFor(BuiltinArt art, qreal device_pixel_ratio) {
  const bool twice = device_pixel_ratio > 1.0;
  const char* name = nullptr;
  switch (art) {
    case BuiltinArt::kBanner:
      name = twice ? "banner@2x.jpg" : "banner.jpg";
      break;
    case BuiltinArt::kSplash:
      name = twice ? "splash@2x.jpg" : "splash.jpg";
      break;
    case BuiltinArt::kIcon:
      name = twice ? "icon@2x.png" : "icon.png";
      break;
  }
  QPixmap pixmap = QPixmap::fromImage(Resource(name));
  // At a ratio of 1.25 the doubled drawing is tagged 2.0, not 1.25, so the 64-pixel icon still
  // measures 32 logical pixels.
  pixmap.setDevicePixelRatio(twice ? 2.0 : 1.0);
  return pixmap;
}

}  // namespace skyloom::app
