#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <mutex>

namespace skyloom::cli {

enum class ProgressBar { kHidden, kShown };

// What a batch conversion tells on standard error while it runs: one line per failed picture,
// and with kShown a bar redrawn in place on the last line, which the failure lines pass over.
// Safe to call from every worker at once.
class ConvertProgress {
 public:
  ConvertProgress(std::size_t total, ProgressBar bar);

  void Succeeded();
  // `picture` as the user named it (or as found in a folder), `reason` one sentence.
  void Failed(const QString& picture, const QString& reason);

  // A failure that is not a picture's, such as a trace that cannot be written; not counted.
  void Error(const QString& message);

  // Removes the bar and prints the summary: "Converted 3 pictures" or
  // "Converted 2 of 3 pictures; 1 failed"
  void Finish();

  [[nodiscard]] std::size_t FailedCount() const;

 private:
  void DrawBar(bool always);
  [[nodiscard]] QString BarText() const;

  mutable std::mutex mutex_;
  const std::size_t total_;
  const ProgressBar bar_;
  std::size_t succeeded_ = 0;
  std::size_t failed_ = 0;
  std::chrono::steady_clock::time_point last_drawn_{};
};

}  // namespace skyloom::cli
