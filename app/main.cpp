#include <QApplication>

#include "app/startup.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Skyloom"));
  QApplication::setOrganizationName(QStringLiteral("Skyloom"));
  skyloom::app::Startup startup;
  startup.Main();
  return QApplication::exec();
}
