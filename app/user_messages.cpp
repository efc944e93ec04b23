#include "app/user_messages.h"

#include <QMessageBox>

namespace skyloom::app {

void MessageBoxMessages::ShowError(QWidget* owner, const QString& message) {
  QMessageBox::warning(owner, QStringLiteral("Skyloom"), message);
}

}  // namespace skyloom::app
