#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/trace_sink.h"

namespace skyloom::mesh {

// Trace lines kept compactly, for a trace that grows by thousands of lines per command for the
// whole run: the text of the lines, each ended by '\n', in large blocks that are never moved, and
// where every 64th line starts. That costs about one byte per line beyond its text, and appending
// never copies what is stored.
class TraceLog final : public TraceSink {
 public:
  // A line holding '\n' is stored with spaces in its place; trace lines never hold one.
  void AppendLine(std::string_view line) override;

  // Appends every line of `other`, in order.
  void AppendAll(const TraceLog& other);

  [[nodiscard]] std::size_t LineCount() const { return line_count_; }

  // Line `index`, 0 being the oldest. Precondition: index < LineCount().
  [[nodiscard]] std::string_view Line(std::size_t index) const;

  // Every line followed by '\n', as a trace file holds them.
  [[nodiscard]] std::string JoinedText() const;

 private:
  static constexpr std::size_t kBlockSize = std::size_t{2} << 20;  // also the longest line + 1

  struct FreeBlock {
    void operator()(char* block) const { std::free(block); }
  };
  using Block = std::unique_ptr<char[], FreeBlock>;
  [[nodiscard]] static Block NewBlock();
  static constexpr std::size_t kLinesPerCheckpoint = 64;

  struct Position {
    std::size_t block;
    std::size_t offset;
  };
  [[nodiscard]] Position NextLine(Position line_start) const;

  std::vector<Block> blocks_;
  [[nodiscard]] std::size_t Fill(std::size_t block) const;  // characters used in `block`

  std::vector<std::size_t> block_fills_;  // characters used in each full block
  char* cursor_ = nullptr;                // where the next line goes in the last block
  std::size_t free_in_block_ = 0;
  std::vector<Position> checkpoints_;     // where lines 0, 64, 128, ... start
  std::size_t line_count_ = 0;
};

}  // namespace skyloom::mesh
