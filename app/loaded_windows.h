#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace skyloom::app {

// The program's loaded windows in the order they were loaded. A window is loaded from its
// construction until it is destroyed.
class LoadedWindows {
 public:
  static void Add(QWidget* window);
  [[nodiscard]] static int Count();
  [[nodiscard]] static QWidget* At(int index);

  // Closes (unloads) every loaded window above index 0, the most recently loaded first.
  static void CloseAllAboveFirst();
};

}  // namespace skyloom::app
