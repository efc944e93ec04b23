#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace skyloom::btg {

enum class [[nodiscard]] SourceStatus { kDone, kFailed };

// Input by position, as a file opened for reading offers it: the counterpart of ByteSink for
// reading a background file back. A source that fails keeps its own reason.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // The number of bytes the source holds.
  [[nodiscard]] virtual std::int64_t Length() const = 0;

  // Fills `bytes` with the source's bytes from `offset` on. Precondition: offset >= 0 and
  // offset + bytes.size() <= Length(). kFailed when they cannot all be read.
  [[nodiscard]] virtual SourceStatus ReadAt(std::int64_t offset, std::span<std::byte> bytes) = 0;
};

// A source over bytes already in memory, which it does not own. It never fails.
class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const std::byte> bytes) : bytes_(bytes) {}

  [[nodiscard]] std::int64_t Length() const override { return static_cast<std::int64_t>(bytes_.size()); }
  [[nodiscard]] SourceStatus ReadAt(std::int64_t offset, std::span<std::byte> bytes) override;

 private:
  std::span<const std::byte> bytes_;
};

}  // namespace skyloom::btg
