#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace skyloom::btg {

enum class [[nodiscard]] SinkStatus { kDone, kFailed };

// Output by position, as a file opened for writing offers it. A sink that fails keeps its own
// reason; the caller stops at the first kFailed.
class ByteSink {
 public:
  virtual ~ByteSink() = default;

  // Moves the position to `offset` (from 0). A position past the end is allowed: the next write
  // fills the gap with zero bytes, as a newly created file reads.
  [[nodiscard]] virtual SinkStatus Seek(std::int64_t offset) = 0;

  // Writes every byte of `bytes` at the position and moves the position past them. kFailed also
  // when only some of the bytes could be written.
  [[nodiscard]] virtual SinkStatus Write(std::span<const std::byte> bytes) = 0;

  // The offset (from 0) of the next byte to be written.
  [[nodiscard]] virtual std::int64_t Position() const = 0;
};

}  // namespace skyloom::btg
