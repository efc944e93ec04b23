#pragma once

#include <string_view>

namespace skyloom::trace {

// An append-only list of text lines, like the hidden trace lists of the main window.
class TraceSink {
 public:
  virtual ~TraceSink() = default;

  virtual void AppendLine(std::string_view line) = 0;

  // Appends many lines at once: `lines` is their text, each line ended by '\n' (a last line
  // without one counts as a line too).
  virtual void AppendLines(std::string_view lines) {
    while (!lines.empty()) {
      const std::size_t end = lines.find('\n');
      AppendLine(lines.substr(0, end));
      lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
  }
};

// Keeps nothing: for runs whose trace nobody reads.
class DroppedLines final : public TraceSink {
 public:
  void AppendLine(std::string_view) override {}
  void AppendLines(std::string_view) override {}
};

}  // namespace skyloom::trace
