#include "app/splash_window.h"

#include <QGuiApplication>
#include <QPixmap>

#include "app/builtin_pictures.h"

namespace skyloom::app {

SplashWindow::SplashWindow() : QSplashScreen(BuiltinArtFor(BuiltinArt::kSplash, qGuiApp->devicePixelRatio())) {
  setObjectName(QStringLiteral("frmSplash"));
}

// A click would hide a QSplashScreen; this one stays until the program closes it.
void SplashWindow::mousePressEvent(QMouseEvent*) {}

}  // namespace skyloom::app
