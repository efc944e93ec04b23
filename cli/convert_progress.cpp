#include "cli/convert_progress.h"

#include <cmath>
#include <initializer_list>

#include "cli/terminal.h"

namespace skyloom::cli {
namespace {

// Fewer marks than this tell nothing; the line then does without the bar.
constexpr int kLeastBar = 8;
// Redrawing for every one of thousands of small pictures would cost more than it shows.
constexpr std::chrono::milliseconds kRedrawInterval{100};
// The time left changes while a large picture is converted; the ticker keeps it current.
constexpr std::chrono::milliseconds kTickInterval{250};
// The columns a terminal takes to echo Ctrl-C as "^C".
constexpr int kEchoRoom = 2;
// Back to the start of the line, and the rest of the line erased.
constexpr char kClearLine[] = "\r\x1b[K";

QString Pictures(std::size_t count) {
  return count == 1 ? QStringLiteral("1 picture") : QStringLiteral("%1 pictures").arg(count);
}

// "0:45", "12:03", "1:02:03", rounded up to the second.
QString Duration(double seconds) {
  // The cap, 99:59:59, keeps the line short and the cast in range when the rate is tiny. 44.2
  // seconds becomes 45, shown as "0:45".
  const auto whole = static_cast<long long>(std::ceil(std::min(seconds, 359999.0)));
  const long long hours = whole / 3600;
  const long long minutes = whole / 60 % 60;
  // Minutes are padded only behind an hour: 3723 seconds gives "1:02:03", 123 seconds gives
  // "2:03".
  const QString rest = QStringLiteral("%1:%2").arg(minutes, hours > 0 ? 2 : 1, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
  return hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(rest) : rest;
}

QString Rate(double per_second) {
  return per_second < 10 ? QStringLiteral("%1/s").arg(per_second, 0, 'f', 1)
                         : QStringLiteral("%1/s").arg(std::lround(per_second));
}

// "2 failed, 1 skipped", the parts that are not zero, or empty.
QString Tallies(const ProgressCounts& counts) {
  QStringList parts;
  if (counts.failed > 0) parts.append(QStringLiteral("%1 failed").arg(counts.failed));
  if (counts.skipped > 0) parts.append(QStringLiteral("%1 skipped").arg(counts.skipped));
  return parts.join(QStringLiteral(", "));
}

}  // namespace

QString ProgressLine(const ProgressCounts& counts, std::chrono::duration<double> elapsed, int columns) {
  // Two columns stay free for the terminal's echo of Ctrl-C ("^C"), which would otherwise wrap onto
  // a line of its own where the bar's clearing cannot reach it; one more so the line never wraps.
  const int room = std::max(columns - kEchoRoom - 1, 1);
  const QString done = QStringLiteral("%1/%2").arg(counts.Done()).arg(counts.total);
  const QString tallies = Tallies(counts);
  QString rate;
  QString left;
  const std::size_t worked = counts.converted + counts.failed;
  if (worked > 0 && elapsed.count() > 0) {
    const double per_second = static_cast<double>(worked) / elapsed.count();
    rate = Rate(per_second);
    left = Duration(static_cast<double>(counts.total - counts.Done()) / per_second) + QStringLiteral(" left");
  }
  const auto join = [](std::initializer_list<QString> parts, const QString& separator) {
    QStringList present;
    for (const QString& part : parts) {
      if (!part.isEmpty()) present.append(part);
    }
    return present.join(separator);
  };
  const QString counted = tallies.isEmpty() ? done : done + QStringLiteral(", ") + tallies;
  // From the fullest text to the barest.
  const QString texts[] = {join({counted, rate, left}, QStringLiteral("  ")), join({counted, left}, QStringLiteral("  ")),
                           join({done, left}, QStringLiteral("  ")), join({done, left}, QStringLiteral(" ")), done};
  for (const QString& text : texts) {
    const int bar = room - static_cast<int>(text.size()) - 3;  // "[", "] "
    if (bar < kLeastBar) continue;
    const auto filled = static_cast<int>(counts.total == 0 ? bar : counts.Done() * static_cast<std::size_t>(bar) / counts.total);
    return u'[' + QString(filled, u'#') + QString(bar - filled, u'.') + QStringLiteral("] ") + text;
  }
  for (const QString& text : texts) {
    if (text.size() <= room) return text;
  }
  return done.left(room);
}

ConvertProgress::ConvertProgress(std::size_t total, ProgressBar bar, Verbosity verbosity)
    : bar_(verbosity == Verbosity::kQuiet ? ProgressBar::kHidden : bar), verbosity_(verbosity) {
  counts_.total = total;
  if (bar_ == ProgressBar::kHidden) return;
  {
    const std::lock_guard lock(mutex_);
    DrawBar(true);
  }
  // The ticker starts after the first drawing and only when a bar is shown.
  ticker_ = std::jthread([this](std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // The wait releases the mutex, so workers can report meanwhile. Its predicate is always false,
    // so only the interval or a stop request ends it, and the second check keeps a bar from being
    // drawn after a stop request.
    while (!stop.stop_requested()) {
      (void)tick_.wait_for(lock, stop, kTickInterval, [] { return false; });
      if (!stop.stop_requested()) DrawBar(false);
    }
  });
}

ConvertProgress::~ConvertProgress() { EndTicker(); }

// Must be called without holding `mutex_`: the ticker needs it to leave its wait, and the join
// would hang. Calling it again, or with no ticker started, does nothing.
void ConvertProgress::EndTicker() {
  if (!ticker_.joinable()) return;
  ticker_.request_stop();
  ticker_.join();
}

void ConvertProgress::Succeeded() {
  const std::lock_guard lock(mutex_);
  ++counts_.converted;
  // Drawing is throttled here except for the last picture, which must show the final count.
  DrawBar(counts_.Done() == counts_.total);
}

void ConvertProgress::Failed(const QString& picture, const QString& reason) {
  const std::lock_guard lock(mutex_);
  ++counts_.failed;
  // Failures are printed even when quiet. The redraw after them is forced, because clearing has
  // removed the bar.
  ClearBar();
  PrintError(picture + QStringLiteral(": ") + reason);
  DrawBar(true);
}

void ConvertProgress::Skipped(const QString& picture, const QString& output) {
  const std::lock_guard lock(mutex_);
  // Counted before the quiet check, so the totals hold even when nothing is printed.
  ++counts_.skipped;
  if (verbosity_ == Verbosity::kQuiet) return;
  ClearBar();
  PrintError(QStringLiteral("%1: Skipped: %2 exists").arg(picture, output));
  DrawBar(true);
}

void ConvertProgress::Error(const QString& message) {
  const std::lock_guard lock(mutex_);
  ClearBar();
  PrintError(message);
  DrawBar(true);
}

void ConvertProgress::Finish() {
  EndTicker();
  const std::lock_guard lock(mutex_);
  ClearBar();
  if (verbosity_ == Verbosity::kQuiet) return;
  const QString tallies = Tallies(counts_);
  if (tallies.isEmpty() && counts_.Done() == counts_.total) {
    PrintToStandardError(QStringLiteral("Converted %1\n").arg(Pictures(counts_.converted)));
  } else {
    PrintToStandardError(
        QStringLiteral("Converted %1 of %2; %3\n").arg(counts_.converted).arg(Pictures(counts_.total), tallies));
  }
}

void ConvertProgress::Stopped() {
  EndTicker();
  const std::lock_guard lock(mutex_);
  ClearBar();
  if (verbosity_ == Verbosity::kQuiet) return;
  const QString tallies = Tallies(counts_);
  // What remains covers pictures never started and those abandoned midway: of 200 with 41
  // converted and 2 failed, it reads "2 failed, 157 not converted".
  PrintToStandardError(QStringLiteral("Stopped: converted %1 of %2; %3%4 not converted\n")
                           .arg(counts_.converted)
                           .arg(Pictures(counts_.total), tallies.isEmpty() ? QString() : tallies + QStringLiteral(", "))
                           .arg(counts_.total - counts_.Done()));
}

std::size_t ConvertProgress::FailedCount() const {
  const std::lock_guard lock(mutex_);
  return counts_.failed;
}

void ConvertProgress::ClearBar() {
  if (bar_ == ProgressBar::kShown) PrintToStandardError(QString::fromLatin1(kClearLine));
}

// The caller holds `mutex_`, as this reads the counts and changes `last_drawn_`. Without `always`,
// a call within the redraw interval of the last drawing does nothing; the ticker or a later result
// catches up.
void ConvertProgress::DrawBar(bool always) {
  if (bar_ == ProgressBar::kHidden) return;
  const auto now = std::chrono::steady_clock::now();
  if (!always && now - last_drawn_ < kRedrawInterval) return;
  last_drawn_ = now;
  PrintToStandardError(QString::fromLatin1(kClearLine) + ProgressLine(counts_, now - started_, StandardErrorColumns()));
}

}  // namespace skyloom::cli
