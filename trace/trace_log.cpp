#include "trace/trace_log.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "trace/raise.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace skyloom::trace {

TraceLog::Block TraceLog::NewBlock() {
  // A block is one huge page where the system offers them: the trace then costs one page fault
  // per two megabytes instead of one per four kilobytes. Measured side by side against plain
  // malloc'd blocks, sampling into a growing trace took 71-74 us against 90-126 us, and a full
  // mesh's save into the growing file trace 423-429 us against 536-642 us (a loaded machine).
  void* memory = std::aligned_alloc(kBlockSize, kBlockSize);
  if (memory == nullptr) Raise<std::bad_alloc>();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  madvise(memory, kBlockSize, MADV_HUGEPAGE);
#endif
  return Block(static_cast<char*>(memory));
}

void TraceLog::StartBlock() {
  if (!blocks_.empty()) block_fills_.push_back(kBlockSize - free_in_block_);
  blocks_.push_back(NewBlock());
  cursor_ = blocks_.back().get();
  free_in_block_ = kBlockSize;
}

void TraceLog::StartGroup() { groups_.push_back({line_count_, blocks_.size() - 1, kBlockSize - free_in_block_}); }

std::size_t TraceLog::BlockFill(std::size_t block) const {
  return block + 1 == blocks_.size() ? kBlockSize - free_in_block_ : block_fills_[block];
}

void TraceLog::AppendLine(std::string_view line) {
  // Lines are a few dozen characters; one that would not fit a block is cut to the block's size.
  const std::size_t length = std::min(line.size(), kBlockSize - 1);
  bool new_group = groups_.empty() || line_count_ - groups_.back().first_line >= kLinesPerGroup;
  if (free_in_block_ < length + 1) {
    StartBlock();
    new_group = true;
  }
  if (new_group) StartGroup();
  for (std::size_t i = 0; i < length; ++i) cursor_[i] = line[i] == '\n' ? ' ' : line[i];
  cursor_[length] = '\n';
  cursor_ += length + 1;
  free_in_block_ -= length + 1;
  ++line_count_;
}

void TraceLog::AppendLines(std::string_view lines) {
  if (!lines.empty() && lines.back() != '\n') {
    const std::size_t last_start = lines.rfind('\n') + 1;  // 0 when there is a single line
    AppendLines(lines.substr(0, last_start));
    AppendLine(lines.substr(last_start));
    return;
  }
  while (!lines.empty()) {
    // Whole lines, at most a group's worth of text, that fit the block.
    const std::size_t room = std::min(free_in_block_, kGroupText);
    std::size_t take = lines.size();
    if (take > room) {
      const std::size_t last_end = lines.substr(0, room).rfind('\n');
      if (last_end == std::string_view::npos) {
        // Not even one line fits here: a fresh block, or for a line longer than a group, on its own.
        const std::size_t line_end = lines.find('\n');
        if (line_end + 1 > kGroupText || free_in_block_ == kBlockSize) {
          AppendLine(lines.substr(0, line_end));
          lines.remove_prefix(line_end + 1);
        } else {
          StartBlock();
        }
        continue;
      }
      take = last_end + 1;
    }
    StartGroup();
    std::memcpy(cursor_, lines.data(), take);
    cursor_ += take;
    free_in_block_ -= take;
    line_count_ += static_cast<std::size_t>(std::count(lines.data(), lines.data() + take, '\n'));
    lines.remove_prefix(take);
  }
}

void TraceLog::AppendAll(const TraceLog& other) {
  for (std::size_t block = 0; block < other.blocks_.size(); ++block) {
    AppendLines({other.blocks_[block].get(), other.BlockFill(block)});
  }
}

std::string_view TraceLog::Line(std::size_t index) const {
  assert(index < line_count_);
  const auto group = std::prev(std::upper_bound(groups_.begin(), groups_.end(), index,
                                                [](std::size_t line, const Group& g) { return line < g.first_line; }));
  const char* block = blocks_[group->block].get();
  const char* end_of_block = block + BlockFill(group->block);
  const char* start = block + group->offset;
  for (std::size_t skip = index - group->first_line; skip > 0; --skip) {
    start = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end_of_block - start))) + 1;
  }
  const auto* end = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end_of_block - start)));
  return {start, static_cast<std::size_t>(end - start)};
}

std::string TraceLog::JoinedText() const {
  std::string text;
  for (std::size_t block = 0; block < blocks_.size(); ++block) text.append(blocks_[block].get(), BlockFill(block));
  return text;
}

}  // namespace skyloom::trace
