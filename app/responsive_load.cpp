#include "app/responsive_load.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "app/load_progress_window.h"

namespace skyloom::app {
namespace {

std::atomic<int> abandoned_running{0};

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// Drops user input to every object of the program but the progress window and its controls.
class InputHold final : public QObject {
 public:
  explicit InputHold(const QPointer<LoadProgressWindow>& progress) : progress_(progress) {
    qApp->installEventFilter(this);
  }
  ~InputHold() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!IsUserInput(event->type())) return false;
    if (progress_) {
      if (auto* widget = qobject_cast<QWidget*>(receiver); widget && widget->window() == progress_.data()) return false;
      if (receiver == progress_->windowHandle()) return false;
    }
    return true;
  }

 private:
  const QPointer<LoadProgressWindow>& progress_;
};

// The wait cursor until the progress window shows, then the busy pointer, which says the program
// still takes a click on Cancel.
class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

// What the worker thread and the waiting thread share. The worker holds it until it ends, so it
// outlives an abandoned wait.
struct ResponsiveLoad::Handoff {
  std::mutex mutex;
  QEventLoop* waiting = nullptr;  // the loop to wake, or null once nobody waits
  std::optional<picture::LoadResult> result;
};

ResponsiveLoad::ResponsiveLoad(QWidget& owner, QString path)
    : owner_(owner), path_(std::move(path)), handoff_(std::make_shared<Handoff>()) {}

ResponsiveLoad::~ResponsiveLoad() { delete progress_.data(); }

std::optional<picture::LoadResult> ResponsiveLoad::Run(Job job) {
  if (cancelled_) return std::nullopt;
  const BusyCursor busy;
  QEventLoop loop;
  loop_ = &loop;
  {
    const std::lock_guard lock(handoff_->mutex);
    handoff_->waiting = &loop;
  }
  std::thread([handoff = handoff_, job = std::move(job)]() mutable {
    picture::LoadResult result = job();
    job = nullptr;
    bool abandoned = false;
    {
      const std::lock_guard lock(handoff->mutex);
      if (handoff->waiting != nullptr) {
        handoff->result = std::move(result);
        // Posted under the lock: the waiting thread clears `waiting` under it before the loop goes away,
        // and a loop that goes away takes its posted events with it. A Quit event ends the loop it reaches.
        QCoreApplication::postEvent(handoff->waiting, new QEvent(QEvent::Quit));
      } else {
        abandoned = true;
      }
    }
    if (abandoned) abandoned_running.fetch_sub(1);
  }).detach();

  QTimer progress_timer;
  progress_timer.setSingleShot(true);
  QObject::connect(&progress_timer, &QTimer::timeout, &loop, [this] { ShowProgress(); });
  progress_timer.start(kProgressDelay);

  {
    const InputHold hold(progress_);
    loop.exec();
  }

  std::optional<picture::LoadResult> result;
  {
    const std::lock_guard lock(handoff_->mutex);
    if (handoff_->waiting != nullptr) {
      handoff_->waiting = nullptr;
      if (handoff_->result && !cancelled_) {
        result = std::move(handoff_->result);
      } else if (!handoff_->result) {
        // The worker has not ended yet: it now runs on abandoned, and counts itself out when it ends.
        abandoned_running.fetch_add(1);
      }
    }
  }
  loop_ = nullptr;
  delete progress_.data();
  return result;
}

void ResponsiveLoad::Cancel() {
  cancelled_ = true;
  if (loop_ != nullptr) loop_->quit();
}

void ResponsiveLoad::ShowProgress() {
  progress_ = new LoadProgressWindow(owner_, path_);
  QObject::connect(progress_.data(), &QDialog::rejected, progress_.data(), [this] { Cancel(); });
  QGuiApplication::changeOverrideCursor(Qt::BusyCursor);
  progress_->show();
}

int AbandonedLoadsRunning() { return abandoned_running.load(); }

}  // namespace skyloom::app
