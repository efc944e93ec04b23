#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "cli/options.h"

namespace skyloom::cli {

enum class ProgressBar { kHidden, kShown };

struct ProgressCounts {
  std::size_t total = 0;
  std::size_t converted = 0;
  std::size_t failed = 0;
  std::size_t skipped = 0;  // kept outputs, with -n

  [[nodiscard]] std::size_t Done() const { return converted + failed + skipped; }
};

// The bar's line for a terminal `columns` wide, at most columns - 1 characters so that it never
// wraps: "[#####.....] 41/200, 2 failed  3.5/s  0:45 left". The bar takes what the text leaves;
// where too little is left, the rate goes first, then the failed and skipped counts, then the
// bar, then the time left. The rate and the time left are reckoned from the pictures converted or
// failed in `elapsed`, and left out until there is one.
[[nodiscard]] QString ProgressLine(const ProgressCounts& counts, std::chrono::duration<double> elapsed, int columns);

// What a batch conversion tells on standard error while it runs: one line per failed picture
// (and per skipped one), and with kShown a bar redrawn in place on the last line, at the
// terminal's width as it is at each drawing, a few times a second, which the other lines pass
// over. With Verbosity::kQuiet only the failures. Safe to call from every worker at once.
class ConvertProgress {
 public:
  ConvertProgress(std::size_t total, ProgressBar bar, Verbosity verbosity);
  ~ConvertProgress();
  ConvertProgress(const ConvertProgress&) = delete;
  ConvertProgress& operator=(const ConvertProgress&) = delete;

  void Succeeded();
  // `picture` as the user named it (or as found in a folder), `reason` one sentence.
  void Failed(const QString& picture, const QString& reason);
  // With -n: the output of `picture` exists and is kept.
  void Skipped(const QString& picture, const QString& output);

  // A failure that is not a picture's, such as a trace that cannot be written; not counted.
  void Error(const QString& message);

  // Removes the bar and prints the summary: "Converted 3 pictures" or
  // "Converted 2 of 3 pictures; 1 failed" (and how many were skipped).
  void Finish();

  // Removes the bar and prints what was done before a stop:
  // "Stopped: converted 41 of 200 pictures; 159 not converted"
  void Stopped();

  [[nodiscard]] std::size_t FailedCount() const;

 private:
  void DrawBar(bool always);
  void ClearBar();
  void EndTicker();

  mutable std::mutex mutex_;
  const ProgressBar bar_;
  const Verbosity verbosity_;
  ProgressCounts counts_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_drawn_{};
  std::condition_variable_any tick_;
  std::jthread ticker_;  // redraws the bar while a long picture holds every worker
};

}  // namespace skyloom::cli
