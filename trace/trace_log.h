#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "trace/trace_sink.h"

namespace skyloom::trace {

// Trace lines kept compactly, for a trace that grows by thousands of lines per command for the
// whole run: the text of the lines, each ended by '\n', in large blocks that are never moved, and
// an index entry for each group of lines (at most 64 lines or 4 KiB of text). That costs about
// one byte per line beyond its text, and appending never copies what is stored.
class TraceLog final : public TraceSink {
 public:
  // A line holding '\n' is stored with spaces in its place; trace lines never hold one.
  void AppendLine(std::string_view line) override;
  void AppendLines(std::string_view lines) override;

  // Appends every line of `other`, in order.
  void AppendAll(const TraceLog& other);

  [[nodiscard]] std::size_t LineCount() const { return line_count_; }

  // Line `index`, 0 being the oldest. Precondition: index < LineCount().
  [[nodiscard]] std::string_view Line(std::size_t index) const;

  // Every line followed by '\n', as a trace file holds them.
  [[nodiscard]] std::string JoinedText() const;

 private:
  static constexpr std::size_t kBlockSize = std::size_t{2} << 20;  // also the longest line + 1
  static constexpr std::size_t kLinesPerGroup = 64;
  static constexpr std::size_t kGroupText = 4096;

  struct FreeBlock {
    void operator()(char* block) const { std::free(block); }
  };
  using Block = std::unique_ptr<char[], FreeBlock>;
  [[nodiscard]] static Block NewBlock();

  // Lines first_line onwards lie one after the other from `offset` in `block`, up to the start
  // of the next group.
  struct Group {
    std::size_t first_line;
    std::size_t block;
    std::size_t offset;
  };

  void StartBlock();
  void StartGroup();
  [[nodiscard]] std::size_t BlockFill(std::size_t block) const;

  std::vector<Block> blocks_;
  std::vector<std::size_t> block_fills_;  // characters used in each block but the last
  std::vector<Group> groups_;
  char* cursor_ = nullptr;  // where the next line goes in the last block
  std::size_t free_in_block_ = 0;
  std::size_t line_count_ = 0;
};

}  // namespace skyloom::trace
