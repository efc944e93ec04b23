#pragma once

#include <QMainWindow>

#include <memory>

#include "app/common_dialog.h"
#include "mesh/mesh_store.h"
#include "trace/trace_log.h"

class QLineEdit;

namespace skyloom::app {

class PictureArea;
class PictureSource;
class ResponsiveLoad;
class TraceListModel;
class UserMessages;

// The main window, Qt object name `frmMain`: counters, title banner, image path, the picture area and the two
// hidden trace lists, laid out in client-area pixels, and the menu bar that holds every command.
// Controls carry their names as object names ("Text1(2)", "Image1", "List1", "mnuFileSave", ...).
class MainWindow final : public QMainWindow {
 public:
  // Loads the window without showing it: builds the controls, then runs the load step.
  explicit MainWindow(mesh::MeshStore& store, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The commands of the menu bar.
  void LoadImage();
  // The second half of Load Image, once a path is chosen: shows the picture at path in the picture
  // area and its path in the image box, or tells the user why it cannot, changing nothing. The picture
  // is decoded on a worker thread while the window keeps painting and answering the window system but
  // takes no input (ResponsiveLoad); the call returns once the image box is written, or once the load
  // failed or was cancelled, and a cancel changes nothing and says nothing. A picture dropped onto the
  // window and the picture named at start come here too.
  void LoadImageFile(const QString& path);
  void SaveBackground();
  void CreateBackground();
  void Exit();
  void ShowAbout();

  [[nodiscard]] CommonDialog& dlgCommonDialog() { return *common_dialog_; }
  [[nodiscard]] PictureArea& Image1() { return *image1_; }
  [[nodiscard]] const trace::TraceLog& SamplingTrace() const { return sampling_trace_; }
  [[nodiscard]] const trace::TraceLog& FileTrace() const { return file_trace_; }

  // Replaces how failures are told to the user, for tests.
  void SetUserMessages(UserMessages* messages) { messages_ = messages; }
  // Replaces where pictures come from, for tests.
  void SetPictureSource(std::shared_ptr<const PictureSource> source);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void RunLoadStep();
  void RunUnloadStep();

  mesh::MeshStore& store_;
  trace::TraceLog sampling_trace_;
  trace::TraceLog file_trace_;

  QLineEdit* vertex_counter_ = nullptr;   // Text1(2)
  QLineEdit* polygon_counter_ = nullptr;  // Text1(3)
  QLineEdit* text2_ = nullptr;
  TraceListModel* list1_model_ = nullptr;
  TraceListModel* list2_model_ = nullptr;
  PictureArea* image1_ = nullptr;
  CommonDialog* common_dialog_ = nullptr;
  UserMessages* messages_ = nullptr;
  std::shared_ptr<const PictureSource> pictures_;
  ResponsiveLoad* load_ = nullptr;  // while a load runs
  bool close_after_load_ = false;
  bool unloaded_ = false;
};

}  // namespace skyloom::app
