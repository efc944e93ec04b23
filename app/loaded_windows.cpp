/*
 * Keeps one program-wide list of guarded window pointers and drops destroyed windows on every
 * access, so later windows move down an index.
 */
#include "app/loaded_windows.h"

namespace skyloom::app {
namespace {

QList<QPointer<QWidget>>& Windows() {
  static QList<QPointer<QWidget>> windows;
  windows.removeAll(nullptr);  // destroyed windows are no longer loaded
  return windows;
}

}  // namespace

void LoadedWindows::Add(QWidget* window) { Windows().append(window); }

int LoadedWindows::Count() { return static_cast<int>(Windows().size()); }

// value() gives nullptr for an index out of range.
QWidget* LoadedWindows::At(int index) { return Windows().value(index); }

void LoadedWindows::CloseAllAboveFirst() {
  // Counting down keeps the remaining indexes valid if a closed window is destroyed at once.
  for (int index = Count() - 1; index >= 1; --index) {
    if (QWidget* window = At(index)) window->close();
  }
}

}  // namespace skyloom::app
