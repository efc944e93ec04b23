/*
 * Creates the mesh store, keeps the splash up while the main window is built on that store, then
 * swaps one for the other.
 */
#include "app/startup.h"

#include <QApplication>

#include "app/main_window.h"
#include "app/splash_window.h"
#include "mesh/mesh_store.h"

namespace skyloom::app {

Startup::Startup() : store_(std::make_unique<mesh::MeshStore>()) {}

// Defined here because the unique_ptrs need MeshStore and MainWindow complete to delete them, and
// the header only declares them.
Startup::~Startup() = default;

void Startup::Main(const QString& picture_at_start) {
  auto splash = std::make_unique<SplashWindow>();
  splash->show();
  // Drawn completely now: the load step that follows keeps the thread busy.
  splash->repaint();
  QApplication::processEvents();

  main_window_ = std::make_unique<MainWindow>(*store_);

  splash->close();
  splash.reset();
  main_window_->show();
  if (!picture_at_start.isEmpty()) {
    MainWindow* window = main_window_.get();
    // With the window as context object, Qt drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(
        window, [window, picture_at_start] { window->LoadImageFile(picture_at_start); }, Qt::QueuedConnection);
  }
}

}  // namespace skyloom::app
