#include "cli/convert_progress.h"

#include "cli/terminal.h"

namespace skyloom::cli {
namespace {

constexpr int kBarWidth = 32;
// Redrawing for every one of thousands of small pictures would cost more than it shows.
constexpr std::chrono::milliseconds kRedrawInterval{100};
// Back to the start of the line, and the rest of the line erased.
constexpr char kClearLine[] = "\r\x1b[K";

QString Pictures(std::size_t count) {
  return count == 1 ? QStringLiteral("1 picture") : QStringLiteral("%1 pictures").arg(count);
}

}  // namespace

ConvertProgress::ConvertProgress(std::size_t total, ProgressBar bar) : total_(total), bar_(bar) {
  const std::lock_guard lock(mutex_);
  DrawBar(true);
}

void ConvertProgress::Succeeded() {
  const std::lock_guard lock(mutex_);
  ++succeeded_;
  DrawBar(succeeded_ + failed_ == total_);
}

void ConvertProgress::Failed(const QString& picture, const QString& reason) {
  const std::lock_guard lock(mutex_);
  ++failed_;
  if (bar_ == ProgressBar::kShown) PrintToStandardError(QString::fromLatin1(kClearLine));
  PrintError(picture + QStringLiteral(": ") + reason);
  DrawBar(true);
}

void ConvertProgress::Error(const QString& message) {
  const std::lock_guard lock(mutex_);
  if (bar_ == ProgressBar::kShown) PrintToStandardError(QString::fromLatin1(kClearLine));
  PrintError(message);
  DrawBar(true);
}

void ConvertProgress::Finish() {
  const std::lock_guard lock(mutex_);
  if (bar_ == ProgressBar::kShown) PrintToStandardError(QString::fromLatin1(kClearLine));
  const std::size_t done = succeeded_ + failed_;
  if (failed_ == 0 && done == total_) {
    PrintToStandardError(QStringLiteral("Converted %1\n").arg(Pictures(succeeded_)));
  } else {
    PrintToStandardError(QStringLiteral("Converted %1 of %2; %3 failed\n")
                             .arg(succeeded_)
                             .arg(Pictures(total_))
                             .arg(failed_));
  }
}

std::size_t ConvertProgress::FailedCount() const {
  const std::lock_guard lock(mutex_);
  return failed_;
}

void ConvertProgress::DrawBar(bool always) {
  if (bar_ == ProgressBar::kHidden) return;
  const auto now = std::chrono::steady_clock::now();
  if (!always && now - last_drawn_ < kRedrawInterval) return;
  last_drawn_ = now;
  PrintToStandardError(QString::fromLatin1(kClearLine) + BarText());
}

QString ConvertProgress::BarText() const {
  const std::size_t done = succeeded_ + failed_;
  const auto filled = static_cast<int>(total_ == 0 ? kBarWidth : done * kBarWidth / total_);
  QString text = QStringLiteral("[") + QString(filled, u'#') + QString(kBarWidth - filled, u'.') +
                 QStringLiteral("] %1/%2").arg(done).arg(total_);
  if (failed_ > 0) text += QStringLiteral(", %1 failed").arg(failed_);
  return text;
}

}  // namespace skyloom::cli
