#pragma once

#include <QString>

#include <memory>

namespace skyloom::mesh {
struct MeshStore;
}

namespace skyloom::app {

class MainWindow;

// The program's start-up module, `Module1` with its `Main` procedure: what runs before the event
// loop and what it keeps for the whole run, the mesh store and the one main window.
class Startup {
 public:
  Startup();
  ~Startup();

  // Shows the splash, loads the main window hidden (its load step holds the splash on screen),
  // closes the splash and shows the main window. A picture_at_start is then loaded as Load Image loads
  // one, from the event loop, once the window has painted itself for the first time; a picture that
  // cannot be loaded is reported the same way and the built-in galaxy stays.
  void Main(const QString& picture_at_start = QString());

  [[nodiscard]] MainWindow* Window() const { return main_window_.get(); }

 private:
  std::unique_ptr<mesh::MeshStore> store_;
  std::unique_ptr<MainWindow> main_window_;
};

}  // namespace skyloom::app
