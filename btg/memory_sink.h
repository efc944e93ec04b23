#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "btg/byte_sink.h"

namespace skyloom::btg {

// A sink that keeps the bytes in memory. It starts with `initial` as its content (empty by
// default) at position 0, and bytes it already holds keep their values until overwritten, as
// an existing file would.
class MemorySink final : public ByteSink {
 public:
  MemorySink() = default;
  explicit MemorySink(std::vector<std::byte> initial) : bytes_(std::move(initial)) {}

  // Fails only for a negative offset.
  [[nodiscard]] SinkStatus Seek(std::int64_t offset) override;
  [[nodiscard]] SinkStatus Write(std::span<const std::byte> bytes) override;
  [[nodiscard]] std::int64_t Position() const override { return position_; }

  // Makes room for `bytes` bytes in all, so that writing up to that many moves nothing.
  void Reserve(std::size_t bytes) { bytes_.reserve(bytes); }

  [[nodiscard]] const std::vector<std::byte>& Bytes() const { return bytes_; }

 private:
  std::vector<std::byte> bytes_;
  std::int64_t position_ = 0;
};

}  // namespace skyloom::btg
