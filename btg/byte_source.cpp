/*
 * Copies a requested range out of bytes already in memory.
 */
#include "btg/byte_source.h"

#include <algorithm>
#include <cassert>

namespace skyloom::btg {

SourceStatus SpanSource::ReadAt(std::int64_t offset, std::span<std::byte> bytes) {
  // The bound is inclusive, so a range ending at the last byte passes.
  assert(offset >= 0 && offset + static_cast<std::int64_t>(bytes.size()) <= Length());
  const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(offset);
  std::copy(begin, begin + static_cast<std::ptrdiff_t>(bytes.size()), bytes.begin());
  return SourceStatus::kDone;
}

}  // namespace skyloom::btg
