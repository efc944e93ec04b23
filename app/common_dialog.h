#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace skyloom::app {

enum class DialogMode { kOpen, kSave };

// What one showing of the file dialog asks for.
struct DialogRequest {
  QString title;
  QString filter;       // as the program states it: "description|pattern[|description|pattern...]"
  DialogMode mode = DialogMode::kOpen;
};

// Shows a file dialog and returns the chosen full path, or an empty string when the user cancels.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  [[nodiscard]] virtual QString Choose(QWidget* owner, const DialogRequest& request) = 0;
};

// Qt's own file dialog: it takes a typed file name on every desktop and shows the filter's
// description exactly as the program states it.
class QtFileChooser final : public FileChooser {
 public:
  [[nodiscard]] QString Choose(QWidget* owner, const DialogRequest& request) override;
};

// Turns "Image Files (*.*)|*.*" into Qt's "Image Files (*.*) (*)". "*.*" means every file name,
// also one without a dot; "*.BTG" also lists names ending in ".btg" where case matters.
[[nodiscard]] QString QtNameFilters(const QString& filter);

// The main window's one file dialog, shared by Load Image and Save Background. Each command sets
// its title, cancel behaviour and filter before showing it.
class CommonDialog final : public QObject {
 public:
  explicit CommonDialog(QWidget* owner);

  void SetDialogTitle(const QString& title) { request_.title = title; }
  // The program never asks for an error on cancel: a cancelled dialog yields an empty name.
  void SetCancelError(bool raise_error);
  void SetFilter(const QString& filter) { request_.filter = filter; }

  // Shows the dialog and returns the chosen path, empty after a cancel.
  QString ShowOpen();
  QString ShowSave();

  // Replaces the dialog, for tests that answer it in place of a user.
  void SetChooser(FileChooser* chooser) { chooser_ = chooser; }

 private:
  QString Show(DialogMode mode);

  QWidget* owner_;
  DialogRequest request_;
  QtFileChooser qt_chooser_;
  FileChooser* chooser_ = &qt_chooser_;
};

}  // namespace skyloom::app
