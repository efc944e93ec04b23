#pragma once

#include "save/failure.h"

class QWidget;

namespace skyloom::app {

// Tells the user that a command failed, in the one sentence every failure is told with
// (save::FailureSentence): it names the file and the reason.
class UserMessages {
 public:
  virtual ~UserMessages() = default;
  virtual void ShowFailure(QWidget* owner, const save::Failure& failure) = 0;
  // Tells the user why the window refuses what it was asked for, in one sentence of that style.
  virtual void ShowRefusal(QWidget* owner, const QString& sentence) = 0;
};

// A warning message box owned by the window.
class MessageBoxMessages final : public UserMessages {
 public:
  void ShowFailure(QWidget* owner, const save::Failure& failure) override;
  void ShowRefusal(QWidget* owner, const QString& sentence) override;
};

}  // namespace skyloom::app
