#pragma once

#include <QDialog>

class QWidget;

namespace skyloom::app {

// The About box, Qt object name `frmAbout`: the program's icon, title, version and credit line
// over an etched rule, and `cmdOK`, which closes the box on a click, Enter or Esc. A fixed 391 x 242 pixel
// client area in a dialog frame with only a close box; owned by, and centred on, `owner`.
// Controls carry their names as object names ("picIcon", "Label1", "Line1(0)", "cmdOK", ...).
// The box counts as a loaded window of the program from its construction to its destruction.
class AboutBox final : public QDialog {
 public:
  explicit AboutBox(QWidget& owner);

 private:
  void CentreOn(const QWidget& owner);
};

// The About command: shows a fresh AboutBox modally over `owner` and returns once it has closed,
// by then destroyed.
void ShowAboutBox(QWidget& owner);

}  // namespace skyloom::app
