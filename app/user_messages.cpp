/*
 * Both kinds of message end in one warning box, which blocks the caller until the user closes it.
 */
#include "app/user_messages.h"

#include <QMessageBox>

namespace skyloom::app {

void MessageBoxMessages::ShowFailure(QWidget* owner, const save::Failure& failure) {
  ShowRefusal(owner, save::FailureSentence(failure));
}

void MessageBoxMessages::ShowRefusal(QWidget* owner, const QString& sentence) {
  QMessageBox::warning(owner, QStringLiteral("Skyloom"), sentence);
}

}  // namespace skyloom::app
