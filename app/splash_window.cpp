#include "app/splash_window.h"

#include <QPixmap>

#include "app/builtin_pictures.h"

namespace skyloom::app {

SplashWindow::SplashWindow() : QSplashScreen(QPixmap::fromImage(BuiltinSplash())) {
  setObjectName(QStringLiteral("frmSplash"));
}

// A click would hide a QSplashScreen; this one stays until the program closes it.
void SplashWindow::mousePressEvent(QMouseEvent*) {}

}  // namespace skyloom::app
