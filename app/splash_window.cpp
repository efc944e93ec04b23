#include "app/splash_window.h"

#include <QPixmap>

#include "app/builtin_pictures.h"

namespace skyloom::app {

frmSplash::frmSplash() : QSplashScreen(QPixmap::fromImage(BuiltinSplash())) {
  setObjectName(QStringLiteral("frmSplash"));
}

// A click would hide a QSplashScreen; this one stays until the program closes it.
void frmSplash::mousePressEvent(QMouseEvent*) {}

}  // namespace skyloom::app
