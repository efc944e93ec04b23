#pragma once

#include <string_view>

namespace skyloom::mesh {

// An append-only list of text lines, like the hidden trace lists of the main window.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void AppendLine(std::string_view line) = 0;
};

}  // namespace skyloom::mesh
