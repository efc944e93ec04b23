#pragma once

class QWidget;

namespace skyloom::app {

// Makes sure that the window manager offers only closing and moving for `dialog`, a fixed-size dialog
// whose flags ask for a close box alone, also where the window manager reads only part of those hints.
// Call before the dialog is first shown; a no-op off X11.
void OfferCloseBoxOnly(QWidget& dialog);

}  // namespace skyloom::app
