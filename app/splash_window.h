#pragma once

#include <QSplashScreen>

namespace skyloom::app {

// The splash, Qt object name `frmSplash`: the built-in 300 x 200 title picture, no caption, centred on the
// screen and kept out of the taskbar. It reacts to nothing.
class SplashWindow final : public QSplashScreen {
 public:
  SplashWindow();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace skyloom::app
