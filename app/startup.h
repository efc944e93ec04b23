#pragma once

#include <memory>

namespace skyloom::mesh {
struct MeshStore;
}

namespace skyloom::app {

class frmMain;

// The program's start-up procedure and what it keeps for the whole run: the mesh store and the
// one main window.
class Module1 {
 public:
  Module1();
  ~Module1();

  // Shows the splash, loads the main window hidden (its load step holds the splash on screen),
  // closes the splash and shows the main window.
  void Main();

  [[nodiscard]] frmMain* MainWindow() const { return main_window_.get(); }

 private:
  std::unique_ptr<mesh::MeshStore> store_;
  std::unique_ptr<frmMain> main_window_;
};

}  // namespace skyloom::app
