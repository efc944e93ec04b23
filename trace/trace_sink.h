#pragma once

#include <string_view>

namespace skyloom::trace {

// An append-only list of text lines, like the hidden trace lists of the main window.
class TraceSink {
 public:
  virtual ~TraceSink() = default;

  virtual void AppendLine(std::string_view line) = 0;

  // False for a sink that would throw every line away, so that the lines need not be made at all.
  [[nodiscard]] virtual bool WantsLines() const { return true; }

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

// Keeps nothing: for runs whose trace nobody reads. The lines are still made and handed over.
class DroppedLines final : public TraceSink {
 public:
  void AppendLine(std::string_view) override {}
  void AppendLines(std::string_view) override {}
};

// Keeps nothing and asks for nothing: the lines are not even made.
class NoTrace final : public TraceSink {
 public:
  void AppendLine(std::string_view) override {}
  void AppendLines(std::string_view) override {}
  [[nodiscard]] bool WantsLines() const override { return false; }
};

}  // namespace skyloom::trace
