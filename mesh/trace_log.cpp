#include "mesh/trace_log.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace skyloom::mesh {

void TraceLog::AppendLine(std::string_view line) {
  // Lines are a few dozen characters; one that would not fit a block is cut to the block's size.
  const std::size_t length = std::min(line.size(), kBlockSize - 1);
  if (blocks_.empty() || block_fills_.back() + length + 1 > kBlockSize) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    block_fills_.push_back(0);
  }
  if (line_count_ % kLinesPerCheckpoint == 0) checkpoints_.push_back({blocks_.size() - 1, block_fills_.back()});
  char* to = blocks_.back().get() + block_fills_.back();
  for (std::size_t i = 0; i < length; ++i) to[i] = line[i] == '\n' ? ' ' : line[i];
  to[length] = '\n';
  block_fills_.back() += length + 1;
  ++line_count_;
}

void TraceLog::AppendAll(const TraceLog& other) {
  for (std::size_t i = 0; i < other.LineCount(); ++i) AppendLine(other.Line(i));
}

TraceLog::Position TraceLog::NextLine(Position line_start) const {
  const char* block = blocks_[line_start.block].get();
  const auto* end = static_cast<const char*>(
      std::memchr(block + line_start.offset, '\n', block_fills_[line_start.block] - line_start.offset));
  assert(end != nullptr);
  Position next{line_start.block, static_cast<std::size_t>(end - block) + 1};
  if (next.offset == block_fills_[next.block] && next.block + 1 < blocks_.size()) next = {next.block + 1, 0};
  return next;
}

std::string_view TraceLog::Line(std::size_t index) const {
  assert(index < line_count_);
  Position start = checkpoints_[index / kLinesPerCheckpoint];
  for (std::size_t skip = index % kLinesPerCheckpoint; skip > 0; --skip) start = NextLine(start);
  const char* block = blocks_[start.block].get();
  const auto* end =
      static_cast<const char*>(std::memchr(block + start.offset, '\n', block_fills_[start.block] - start.offset));
  return {block + start.offset, static_cast<std::size_t>(end - (block + start.offset))};
}

std::string TraceLog::JoinedText() const {
  std::string text;
  for (std::size_t block = 0; block < blocks_.size(); ++block) text.append(blocks_[block].get(), block_fills_[block]);
  return text;
}

}  // namespace skyloom::mesh
