/*
 * Checks the order of things in a start, by watching Qt events instead of timing. One test records
 * each top-level window's show and hide while Main runs and checks the splash window against the
 * main window. The other swaps in a picture source that notes how many paints had happened when it
 * was asked for the picture, then processes events until the load has gone through.
 */
#include "app/startup.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/picture_source.h"
#include "picture/formats/qimage_edge.h"

#include <atomic>
#include <memory>

namespace skyloom::app {
namespace {

// Records, for every top-level window shown or hidden, what else existed and was visible then.
class WindowEvents final : public QObject {
 public:
  struct Entry {
    QString window;
    QEvent::Type type;
    bool main_window_exists;
    bool splash_visible;
  };

  // Installed on the application, so it sees the events of its widgets before they do. Returning
  // false lets each event go on to its receiver, which keeps the start unchanged by being watched.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->isWindow() && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
      bool main_exists = false, splash_visible = false;
      for (QWidget* window : QApplication::topLevelWidgets()) {
        main_exists |= window->objectName() == "frmMain";
        // The window the event belongs to is left out, so the splash does not count as visible
        // beside itself.
        splash_visible |= window->objectName() == "frmSplash" && window->isVisible() && window != widget;
      }
      entries.append({widget->objectName(), event->type(), main_exists, splash_visible});
    }
    return false;
  }
  QList<Entry> entries;
};

TEST(Startup, SplashCoversTheMainWindowsLoadAndClosesJustBeforeItIsShown) {
  WindowEvents events;
  qApp->installEventFilter(&events);
  {
    Startup startup;
    startup.Main();
    // Removed as soon as Main returns, so the close at the end adds no entry.
    qApp->removeEventFilter(&events);

    ASSERT_NE(startup.Window(), nullptr);
    EXPECT_TRUE(startup.Window()->isVisible());
    // topLevelWidgets also lists hidden windows, so this asks that the splash be destroyed, not
    // just hidden.
    for (QWidget* window : QApplication::topLevelWidgets()) EXPECT_NE(window->objectName(), "frmSplash");

    QStringList order;
    for (const auto& entry : events.entries) {
      if (entry.window != "frmSplash" && entry.window != "frmMain") continue;
      order << entry.window + (entry.type == QEvent::Show ? " shown" : " hidden");
    }
    EXPECT_EQ(order, QStringList({"frmSplash shown", "frmSplash hidden", "frmMain shown"}));
    for (const auto& entry : events.entries) {
      if (entry.window == "frmSplash") {
        // At the splash's show there is no main window yet, and at its hide there is one: the main
        // window is built while the splash is up.
        EXPECT_EQ(entry.main_window_exists, entry.type == QEvent::Hide);
      } else if (entry.window == "frmMain" && entry.type == QEvent::Show) {
        EXPECT_FALSE(entry.splash_visible);
      }
    }
    startup.Window()->close();
  }
}

// Counts the paints of the main window, and says whether there had been one when the picture was read.
class PaintsBeforeLoad final : public QObject, public PictureSource {
 public:
  // The filter sits on the main window alone, so paints of its child widgets are not counted.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  picture::LoadResult Load(const QString&) const override {
    paints_when_loaded = paints.load();
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return {picture::RasterOf(picture), std::nullopt};
  }
  std::atomic<int> paints{0};
  // -1 means not read yet, which keeps it apart from 0, a read before the first paint. It is
  // mutable because Load is const.
  mutable std::atomic<int> paints_when_loaded{-1};
};

TEST(Startup, PictureNamedAtStartIsReadOnlyOnceTheWindowHasPainted) {
  Startup startup;
  startup.Main(QStringLiteral("/pictures/at start.png"));
  MainWindow& window = *startup.Window();
  auto source = std::make_shared<PaintsBeforeLoad>();
  window.installEventFilter(source.get());
  // Setting the source after Main still works because the load waits for the event loop. The path
  // need not exist, since this source ignores it.
  window.SetPictureSource(source);
  EXPECT_EQ(source->paints_when_loaded, -1) << "read before the event loop ran";

  for (int round = 0; round < 2000 && source->paints_when_loaded < 0; ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_GE(source->paints_when_loaded, 1);
  // The source having been read does not mean the window has taken the result, so the text gets a
  // wait of its own.
  for (int round = 0; round < 2000 && window.findChild<QLineEdit*>(QStringLiteral("Text2"))->text() == "Image:";
       ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("Text2"))->text(), "Image: /pictures/at start.png");
  window.removeEventFilter(source.get());
  window.close();
}

}  // namespace
}  // namespace skyloom::app
