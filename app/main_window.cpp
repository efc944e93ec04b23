#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPixmap>

#include <optional>

#include "app/about_box.h"
#include "app/builtin_pictures.h"
#include "app/loaded_windows.h"
#include "app/picture_area.h"
#include "app/picture_drop.h"
#include "app/picture_source.h"
#include "app/responsive_load.h"
#include "picture/formats/qimage_edge.h"
#include "picture/picture_loader.h"
#include "app/placement.h"
#include "save/save_background_file.h"
#include "app/startup_count.h"
#include "app/trace_list_model.h"
#include "app/user_messages.h"
#include "mesh/create_background.h"

namespace skyloom::app {
namespace {

constexpr mesh::Point kImage1TopLeft{8, 104};

// The counter boxes of the Create Background command are the two text boxes of the window.
class CounterTextBoxes final : public mesh::CounterBoxes {
 public:
  // Holds references only, so both text boxes must outlive this object; CreateBackground makes one
  // for the length of a single call.
  CounterTextBoxes(QLineEdit& vertices, QLineEdit& polygons) : vertices_(vertices), polygons_(polygons) {}
  void SetText(mesh::Counter box, std::string_view text) override {
    QLineEdit& target = box == mesh::Counter::kVertices ? vertices_ : polygons_;
    // A string_view need not end in a zero byte, so the length is passed along.
    target.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }

 private:
  QLineEdit& vertices_;
  QLineEdit& polygons_;
};

QLineEdit* AddTextBox(QWidget* parent, const char* name, QRect geometry, const QString& text) {
  auto* box = new QLineEdit(text, parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(geometry);
  // A drop anywhere on the window is a picture to load, never text for the box.
  box->setAcceptDrops(false);
  return box;
}

// A view does not own its model, so the model needs an owner elsewhere; here both models are
// children of the window.
void AddHiddenList(QWidget* parent, const char* name, QRect geometry, TraceListModel* model) {
  auto* list = new QListView(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setGeometry(geometry);
  list->setModel(model);
  // With uniform sizes the view measures one item instead of every line of a long log.
  list->setUniformItemSizes(true);
  list->hide();
}

// One instance serves every main window and lives until the program ends, so messages_ is never
// deleted by its window.
MessageBoxMessages& DefaultMessages() {
  static MessageBoxMessages messages;
  return messages;
}

}  // namespace

MainWindow::MainWindow(mesh::MeshStore& store, QWidget* parent)
    : QMainWindow(parent),
      store_(store),
      messages_(&DefaultMessages()),
      pictures_(std::make_shared<FilePictureSource>()) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Skyloom"));
  setWindowIcon(BuiltinIcon());
  LoadedWindows::Add(this);
  BuildControls();
  BuildMenus();
  setAcceptDrops(true);
  RunLoadStep();
}

MainWindow::~MainWindow() = default;

void MainWindow::SetPictureSource(std::shared_ptr<const PictureSource> source) { pictures_ = std::move(source); }

void MainWindow::BuildControls() {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("clientArea"));
  setCentralWidget(client);

  vertex_counter_ = AddTextBox(client, "Text1(2)", {8, 8, 97, 19}, QStringLiteral("Vertices:"));
  polygon_counter_ = AddTextBox(client, "Text1(3)", {8, 32, 97, 19}, QStringLiteral("Polygons:"));

  auto* image2 = new QLabel(client);
  image2->setObjectName(QStringLiteral("Image2"));
  image2->setGeometry(112, 8, 537, 49);
  image2->setScaledContents(true);
  image2->setPixmap(BuiltinArtFor(BuiltinArt::kBanner, devicePixelRatioF()));

  text2_ = AddTextBox(client, "Text2", {8, 64, 641, 19}, QStringLiteral("Image:"));

  list1_model_ = new TraceListModel(sampling_trace_, this);
  list2_model_ = new TraceListModel(file_trace_, this);
  AddHiddenList(client, "List1", {384, 88, 129, 17}, list1_model_);
  AddHiddenList(client, "List2", {512, 88, 137, 17}, list2_model_);

  image1_ = new PictureArea(client, kImage1TopLeft);
  SetPicture(*image1_, picture::FitToArea(BuiltinGalaxy(), picture::Transformation::kNone, {}));

  common_dialog_ = new CommonDialog(this);
}

void MainWindow::BuildMenus() {
  auto add_menu = [this](const char* name, const QString& caption) {
    QMenu* menu = menuBar()->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    // A menu and its entry in the menu bar are two objects; both get the name, so a lookup for
    // either type succeeds.
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    return menu;
  };
  // The commands take no arguments, so connect() drops the checked flag that triggered() sends.
  auto add_item = [this](QMenu* menu, const char* name, const QString& caption, void (MainWindow::*command)()) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, command);
  };
  auto add_separator = [](QMenu* menu, const char* name) {
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
  };

  // The object names are the ones these menu items have always carried, kept so that tests and
  // anything that looks a control up by name still find it, even where the name no longer fits
  // the caption: mnuFileClose is Load Image and mnuEditUndo is Create Background.
  QMenu* file = add_menu("mnuFile", QStringLiteral("&File"));
  add_item(file, "mnuFileClose", QStringLiteral("&Load Image"), &MainWindow::LoadImage);
  add_separator(file, "mnuFileBar0");
  add_item(file, "mnuFileSave", QStringLiteral("&Save Background"), &MainWindow::SaveBackground);
  add_separator(file, "mnuFileBar1");
  add_item(file, "mnuFileExit", QStringLiteral("E&xit"), &MainWindow::Exit);

  QMenu* edit = add_menu("mnuEdit", QStringLiteral("&Background"));
  add_item(edit, "mnuEditUndo", QStringLiteral("&Create Background"), &MainWindow::CreateBackground);

  QMenu* help = add_menu("mnuHelp", QStringLiteral("&Information"));
  add_item(help, "mnuHelpAbout", QStringLiteral("&About "), &MainWindow::ShowAbout);
}

void MainWindow::RunLoadStep() {
  RestorePlacement(*this);
  RunStartupCount();
}

void MainWindow::CreateBackground() {
  CounterTextBoxes counters(*vertex_counter_, *polygon_counter_);
  mesh::CreateBackground(store_, image1_->surface(), sampling_trace_, counters);
  // update() only schedules the repaint, which happens once control is back in the event loop.
  image1_->update();
  list1_model_->ShowAppendedLines();
}

void MainWindow::LoadImage() {
  common_dialog_->SetDialogTitle(QStringLiteral("Open"));
  common_dialog_->SetCancelError(false);
  common_dialog_->SetFilter(QStringLiteral("Image Files (*.*)|*.*"));
  const QString path = common_dialog_->ShowOpen();
  if (path.isEmpty()) return;
  LoadImageFile(path);
}

void MainWindow::LoadImageFile(const QString& path) {
  // Input is held off while a load runs, so a second one cannot start; this only guards the rule.
  if (load_ != nullptr) return;
  std::optional<picture::LoadResult> loaded;
  {
    ResponsiveLoad load(*this, path);
    load_ = &load;
    loaded = load.Run([source = pictures_, path] { return source->Load(path); });
    load_ = nullptr;
  }
  if (close_after_load_) {
    close();
    return;
  }
  // Cancelled: as if the load had failed, and the user knows why.
  if (!loaded) return;
  if (!loaded->IsLoaded()) {
    // The picture area and the path text keep what they showed.
    messages_->ShowFailure(this, {save::Action::kLoad, path, loaded->error->reason});
    return;
  }
  SetPicture(*image1_, loaded->picture);
  text2_->setText(QStringLiteral("Image: ") + path);
}

void MainWindow::SaveBackground() {
  common_dialog_->SetDialogTitle(QStringLiteral("Save"));
  common_dialog_->SetCancelError(false);
  common_dialog_->SetFilter(QStringLiteral("FH Background Files (*.BTG)|*.BTG"));
  const QString path = common_dialog_->ShowSave();
  if (path.isEmpty()) return;

  const auto failure = save::SaveBackgroundFile(store_, path, file_trace_);
  // Runs after a failed save as well, so the list also catches up with lines traced before the
  // failure.
  list2_model_->ShowAppendedLines();
  if (failure) messages_->ShowFailure(this, *failure);
}

void MainWindow::ShowAbout() { ShowAboutBox(*this); }

// Going through close() gives the menu command the same unload step as the title bar's close
// button.
void MainWindow::Exit() { close(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  if (load_ != nullptr) {
    // Closed while a picture loads: the load is cancelled and the window closes as soon as the
    // command has returned, so that the unload step never runs inside it.
    close_after_load_ = true;
    load_->Cancel();
    event->ignore();
    return;
  }
  RunUnloadStep();
  event->accept();
}

void MainWindow::RunUnloadStep() {
  if (unloaded_) return;
  // Set before the other windows are closed, so a further close event neither closes them again
  // nor saves the placement twice.
  unloaded_ = true;
  LoadedWindows::CloseAllAboveFirst();
  // A minimized window's placement is not saved, so what was stored before stays in force.
  if (!isMinimized()) SavePlacement(*this);
}

// Every drag is taken, so that what cannot be loaded is refused with a reason when it is dropped,
// rather than by a cursor alone; but none while another window of the program is modal over this one.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (QApplication::activeModalWidget() != nullptr) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (QApplication::activeModalWidget() != nullptr) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (QApplication::activeModalWidget() != nullptr) return;
  const PictureDrop drop = ReadPictureDrop(*event->mimeData());
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // Run from the event loop, once the drop is over: the program it came from waits for its end.
  QMetaObject::invokeMethod(
      this,
      [this, drop] {
        if (drop.path.isEmpty()) {
          messages_->ShowRefusal(this, drop.refusal);
        } else {
          LoadImageFile(drop.path);
        }
      },
      Qt::QueuedConnection);
}

}  // namespace skyloom::app
