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
  // A gap left by a seek past the end reads as zero bytes; bytes past the end are appended, not
  // first zeroed and then overwritten.
  if (begin > bytes_.size()) bytes_.resize(begin);
  const std::size_t overwritten = std::min(bytes.size(), bytes_.size() - begin);
  std::copy_n(bytes.begin(), overwritten, bytes_.begin() + static_cast<std::ptrdiff_t>(begin));
  bytes_.insert(bytes_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(overwritten), bytes.end());
  position_ = static_cast<std::int64_t>(begin + bytes.size());
  return SinkStatus::kDone;
}

}  // namespace skyloom::btg
