#pragma once

#include <QString>

class QWidget;

namespace skyloom::app {

// Tells the user that a command failed. The sentence names the file and the reason.
class UserMessages {
 public:
  virtual ~UserMessages() = default;
  virtual void ShowError(QWidget* owner, const QString& message) = 0;
};

// A warning message box owned by the window.
class MessageBoxMessages final : public UserMessages {
 public:
  void ShowError(QWidget* owner, const QString& message) override;
};

}  // namespace skyloom::app
