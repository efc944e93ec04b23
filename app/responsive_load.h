#pragma once

#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "picture/picture_loader.h"

class QEventLoop;
class QWidget;

namespace skyloom::app {

class LoadProgressWindow;

// One load of a picture that keeps the program's windows alive while it runs. The loading runs on a
// worker thread; the calling user-interface thread waits in an event loop that paints, answers the
// window system (its pings, exposures, moves) and runs timers, but passes no user input (keys, mouse,
// wheel, touch, drags) to any window of the program other than the progress window: no command can
// start meanwhile, and what the user does during the wait is dropped, as a busy program drops it.
// The busy cursor shows throughout. When the load takes longer than kProgressDelay, a modal
// LoadProgressWindow over `owner` names the file and offers Cancel.
class ResponsiveLoad {
 public:
  using Job = std::function<picture::LoadResult()>;

  static constexpr std::chrono::milliseconds kProgressDelay{1000};

  // `path` is what the progress window names.
  ResponsiveLoad(QWidget& owner, QString path);
  ~ResponsiveLoad();
  ResponsiveLoad(const ResponsiveLoad&) = delete;
  ResponsiveLoad& operator=(const ResponsiveLoad&) = delete;

  // Runs `job` on a thread of its own and returns its result once it ends, or nothing when the wait
  // was cancelled first (Cancel in the progress window, or Cancel()). A cancelled job is abandoned,
  // not stopped: it runs to its end on its thread, holding only what it captured, and its result is
  // dropped. Call once.
  [[nodiscard]] std::optional<picture::LoadResult> Run(Job job);

  // Ends the wait as Cancel does; Run then returns nothing. Safe before, during and after Run.
  void Cancel();

 private:
  struct Handoff;

  void ShowProgress();

  QWidget& owner_;
  QString path_;
  std::shared_ptr<Handoff> handoff_;
  QEventLoop* loop_ = nullptr;
  QPointer<LoadProgressWindow> progress_;
  bool cancelled_ = false;
};

// How many abandoned loads are still running on their threads. The program ends without waiting for
// them, since a load reading a pipe or a stalled network share may never end.
[[nodiscard]] int AbandonedLoadsRunning();

}  // namespace skyloom::app
