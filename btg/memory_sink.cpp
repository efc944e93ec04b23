#include "btg/memory_sink.h"

#include <algorithm>

namespace skyloom::btg {

SinkStatus MemorySink::Seek(std::int64_t offset) {
  if (offset < 0) return SinkStatus::kFailed;
  position_ = offset;
  return SinkStatus::kDone;
}

SinkStatus MemorySink::Write(std::span<const std::byte> bytes) {
  const auto begin = static_cast<std::size_t>(position_);
  const std::size_t end = begin + bytes.size();
  // resize() value-initialises, so a gap left by a seek past the end reads as zero bytes.
  if (end > bytes_.size()) bytes_.resize(end);
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(begin));
  position_ = static_cast<std::int64_t>(end);
  return SinkStatus::kDone;
}

}  // namespace skyloom::btg
