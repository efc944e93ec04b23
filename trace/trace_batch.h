#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "trace/number_text.h"
#include "trace/trace_sink.h"

namespace skyloom::trace {

// Writes trace lines straight into a buffer and hands them to the sink many thousand characters
// at a time, so that a command writing thousands of lines pays for one append per batch instead
// of one per line. The lines reach the sink in order, at the latest when the batch is flushed or
// destroyed. For a sink that wants no lines, none is made.
class TraceBatch {
 public:
  explicit TraceBatch(TraceSink& sink) : sink_(sink), wanted_(sink.WantsLines()) {}
  ~TraceBatch() { Flush(); }
  TraceBatch(const TraceBatch&) = delete;
  TraceBatch& operator=(const TraceBatch&) = delete;

  // A line in the plain or the labelled number form.
  void Plain(std::int64_t value) {
    if (wanted_) End(number_text::WritePlain(Room(), value));
  }
  void Labelled(std::string_view label, std::int64_t value) {
    if (wanted_) End(number_text::WriteLabelled(Room(), label, value));
  }
  void Labelled(std::string_view label, double value) {
    if (wanted_) End(number_text::WriteLabelled(Room(), label, value));
  }

  // A line of text, at most number_text::kMaxLine characters and without '\n'.
  void Text(std::string_view line) {
    if (!wanted_) return;
    char* out = Room();
    End(out + line.copy(out, number_text::kMaxLine));
  }

  void Flush() {
    if (size_ == 0) return;
    sink_.AppendLines({buffer_.data(), size_});
    size_ = 0;
  }

 private:
  char* Room() {
    if (size_ + number_text::kMaxLine + 1 > buffer_.size()) Flush();
    return buffer_.data() + size_;
  }
  void End(char* line_end) {
    *line_end = '\n';
    size_ = static_cast<std::size_t>(line_end - buffer_.data()) + 1;
  }

  TraceSink& sink_;
  bool wanted_;
  std::array<char, 16384> buffer_;  // left uninitialised: only the first size_ characters are read
  std::size_t size_ = 0;
};

}  // namespace skyloom::trace
