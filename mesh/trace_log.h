#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/trace_sink.h"

namespace skyloom::mesh {

// Trace lines kept compactly: one character buffer and one end offset per line. The sampling
// trace grows by thousands of lines per command for the whole run, so no per-line object is kept.
class TraceLog final : public TraceSink {
 public:
  void AppendLine(std::string_view line) override;

  // Appends every line of `other`, in order.
  void AppendAll(const TraceLog& other);

  [[nodiscard]] std::size_t LineCount() const { return line_ends_.size(); }

  // Line `index`, 0 being the oldest. Precondition: index < LineCount().
  [[nodiscard]] std::string_view Line(std::size_t index) const;

  // Every line followed by '\n', as a trace file holds them.
  [[nodiscard]] std::string JoinedText() const;

 private:
  std::string characters_;
  std::vector<std::size_t> line_ends_;
};

}  // namespace skyloom::mesh
