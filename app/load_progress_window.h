#pragma once

#include <QDialog>

class QWidget;

namespace skyloom::app {

// The small window, Qt object name `frmLoading`, that a load shows once it has taken a while: a
// fixed-size dialog with a close box, modal over its owner, that names the file being loaded
// ("Loading /home/me/beach.heic", the path elided in its middle when long), shows a busy bar and
// offers `cmdCancel`. Cancel, Esc and the close box all reject the dialog; nothing else closes it.
class LoadProgressWindow final : public QDialog {
 public:
  LoadProgressWindow(QWidget& owner, const QString& path);
};

}  // namespace skyloom::app
