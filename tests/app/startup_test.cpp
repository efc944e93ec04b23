/*
 * Checks the order in which Startup::Main shows and hides its windows. A filter on the application
 * object sees the events of every widget and notes each show or hide of a top-level window; once
 * Main has returned, the test reads the notes back as a sequence and checks the state stored with
 * each.
 */
#include "app/startup.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/main_window.h"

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

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->isWindow() && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
      bool main_exists = false, splash_visible = false;
      for (QWidget* window : QApplication::topLevelWidgets()) {
        main_exists |= window->objectName() == "frmMain";
        // The window the event is for is left out, so the flag tells of a splash other than that
        // window.
        splash_visible |= window->objectName() == "frmSplash" && window->isVisible() && window != widget;
      }
      entries.append({widget->objectName(), event->type(), main_exists, splash_visible});
    }
    // False passes the event on, so watching does not change what the windows do.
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
    // Recording ends here, which keeps the close at the end of the test out of the entries.
    qApp->removeEventFilter(&events);

    ASSERT_NE(startup.Window(), nullptr);
    EXPECT_TRUE(startup.Window()->isVisible());
    for (QWidget* window : QApplication::topLevelWidgets()) EXPECT_NE(window->objectName(), "frmSplash");

    QStringList order;
    for (const auto& entry : events.entries) {
      if (entry.window != "frmSplash" && entry.window != "frmMain") continue;
      order << entry.window + (entry.type == QEvent::Show ? " shown" : " hidden");
    }
    EXPECT_EQ(order, QStringList({"frmSplash shown", "frmSplash hidden", "frmMain shown"}));
    for (const auto& entry : events.entries) {
      if (entry.window == "frmSplash") {
        // The main window must not exist yet when the splash appears and must exist when it goes,
        // so its construction falls in between.
        EXPECT_EQ(entry.main_window_exists, entry.type == QEvent::Hide);
      } else if (entry.window == "frmMain" && entry.type == QEvent::Show) {
        EXPECT_FALSE(entry.splash_visible);
      }
    }
    startup.Window()->close();
  }
}

}  // namespace
}  // namespace skyloom::app
