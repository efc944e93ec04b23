/*
 * Stores lines end to end in fixed-size blocks and finds them again by scanning for '\n'.
 * AppendLine writes at a cursor in the last block and notes a checkpoint at regular intervals;
 * Line starts from the nearest earlier checkpoint and steps on with NextLine. Fill bounds each
 * scan, taking the last block's use from the free count and that of older blocks from
 * block_fills_.
 */
#include "mesh/trace_log.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace skyloom::mesh {

TraceLog::Block TraceLog::NewBlock() {
  // A block is one huge page where the system offers them: the trace then costs one page fault
  // per two megabytes instead of one per four kilobytes.
  void* memory = std::aligned_alloc(kBlockSize, kBlockSize);
  if (memory == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only a hint: if it is refused, the block works on ordinary pages.
  madvise(memory, kBlockSize, MADV_HUGEPAGE);
#endif
  return Block(static_cast<char*>(memory));
}

void TraceLog::AppendLine(std::string_view line) {
  // Lines are a few dozen characters; one that would not fit a block is cut to the block's size.
  const std::size_t length = std::min(line.size(), kBlockSize - 1);
  // The extra character is the '\n'. Before the first line nothing is free, so that line makes the
  // first block.
  if (free_in_block_ < length + 1) {
    if (!blocks_.empty()) block_fills_.back() = kBlockSize - free_in_block_;
    blocks_.push_back(NewBlock());
    block_fills_.push_back(0);
    cursor_ = blocks_.back().get();
    free_in_block_ = kBlockSize;
  }
  // Comes after a possible block change and before the cursor moves, so the checkpoint is where
  // this very line starts.
  if (line_count_ % kLinesPerCheckpoint == 0) {
    checkpoints_.push_back({blocks_.size() - 1, kBlockSize - free_in_block_});
  }
  for (std::size_t i = 0; i < length; ++i) cursor_[i] = line[i] == '\n' ? ' ' : line[i];
  cursor_[length] = '\n';
  cursor_ += length + 1;
  free_in_block_ -= length + 1;
  ++line_count_;
}

void TraceLog::AppendAll(const TraceLog& other) {
  for (std::size_t i = 0; i < other.LineCount(); ++i) AppendLine(other.Line(i));
}

std::size_t TraceLog::Fill(std::size_t block) const {
  return block + 1 == blocks_.size() ? kBlockSize - free_in_block_ : block_fills_[block];
}

TraceLog::Position TraceLog::NextLine(Position line_start) const {
  const char* block = blocks_[line_start.block].get();
  const auto* end = static_cast<const char*>(
      std::memchr(block + line_start.offset, '\n', Fill(line_start.block) - line_start.offset));
  assert(end != nullptr);
  Position next{line_start.block, static_cast<std::size_t>(end - block) + 1};
  // No line spans two blocks, so the one after a block's last line starts at offset 0 of the next
  // block.
  if (next.offset == Fill(next.block) && next.block + 1 < blocks_.size()) next = {next.block + 1, 0};
  return next;
}

std::string_view TraceLog::Line(std::size_t index) const {
  assert(index < line_count_);
  Position start = checkpoints_[index / kLinesPerCheckpoint];
  for (std::size_t skip = index % kLinesPerCheckpoint; skip > 0; --skip) start = NextLine(start);
  const char* block = blocks_[start.block].get();
  const auto* end =
      static_cast<const char*>(std::memchr(block + start.offset, '\n', Fill(start.block) - start.offset));
  return {block + start.offset, static_cast<std::size_t>(end - (block + start.offset))};
}

std::string TraceLog::JoinedText() const {
  std::string text;
  for (std::size_t block = 0; block < blocks_.size(); ++block) text.append(blocks_[block].get(), Fill(block));
  return text;
}

}  // namespace skyloom::mesh
