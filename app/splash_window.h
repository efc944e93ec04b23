#pragma once

#include <QSplashScreen>

namespace skyloom::app {

// The splash `frmSplash`: the built-in 300 x 200 title picture, no caption, centred on the
// screen and kept out of the taskbar. It reacts to nothing.
class frmSplash final : public QSplashScreen {
 public:
  frmSplash();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace skyloom::app
