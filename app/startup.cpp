#include "app/startup.h"

#include <QApplication>
#include <QEvent>

#include <utility>

#include "app/main_window.h"
#include "app/splash_window.h"
#include "mesh/mesh_store.h"

namespace skyloom::app {
namespace {

// Loads the picture named at start once the main window has painted itself for the first time, so
// that the window is on screen, drawn, before the picture is read.
class LoadAfterFirstPaint final : public QObject {
 public:
  LoadAfterFirstPaint(MainWindow& window, QString picture) : QObject(&window), window_(window), picture_(std::move(picture)) {
    window.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Paint) {
      window_.removeEventFilter(this);
      // From the event loop, once this paint is done; the filter goes with it.
      QMetaObject::invokeMethod(
          this,
          [this] {
            MainWindow& window = window_;
            const QString picture = picture_;
            deleteLater();
            window.LoadImageFile(picture);
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  MainWindow& window_;
  QString picture_;
};

}  // namespace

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
  if (!picture_at_start.isEmpty()) new LoadAfterFirstPaint(*main_window_, picture_at_start);
  main_window_->show();
}

}  // namespace skyloom::app
