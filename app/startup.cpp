#include "app/startup.h"

#include <QApplication>

#include "app/main_window.h"
#include "app/splash_window.h"
#include "mesh/mesh_store.h"

namespace skyloom::app {

Startup::Startup() : store_(std::make_unique<mesh::MeshStore>()) {}

Startup::~Startup() = default;

void Startup::Main() {
  auto splash = std::make_unique<SplashWindow>();
  splash->show();
  // Drawn completely now: the load step that follows keeps the thread busy.
  splash->repaint();
  QApplication::processEvents();

  main_window_ = std::make_unique<MainWindow>(*store_);

  splash->close();
  splash.reset();
  main_window_->show();
}

}  // namespace skyloom::app
