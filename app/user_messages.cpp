/*
 * Shows a failure in a modal warning box and returns once the user dismisses it.
 */
#include "app/user_messages.h"

#include <QMessageBox>

namespace skyloom::app {

void MessageBoxMessages::ShowFailure(QWidget* owner, const save::Failure& failure) {
  QMessageBox::warning(owner, QStringLiteral("Skyloom"), save::FailureSentence(failure));
}

}  // namespace skyloom::app
