#include "mesh/trace_log.h"

#include <cassert>

namespace skyloom::mesh {

void TraceLog::AppendLine(std::string_view line) {
  characters_.append(line);
  line_ends_.push_back(characters_.size());
}

void TraceLog::AppendAll(const TraceLog& other) {
  const std::size_t base = characters_.size();
  characters_.append(other.characters_);
  line_ends_.reserve(line_ends_.size() + other.line_ends_.size());
  for (std::size_t end : other.line_ends_) line_ends_.push_back(base + end);
}

std::string_view TraceLog::Line(std::size_t index) const {
  assert(index < line_ends_.size());
  const std::size_t begin = index == 0 ? 0 : line_ends_[index - 1];
  return std::string_view(characters_).substr(begin, line_ends_[index] - begin);
}

std::string TraceLog::JoinedText() const {
  std::string text;
  text.reserve(characters_.size() + line_ends_.size());
  for (std::size_t i = 0; i < line_ends_.size(); ++i) {
    text.append(Line(i));
    text.push_back('\n');
  }
  return text;
}

}  // namespace skyloom::mesh
