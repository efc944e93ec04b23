#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

#include "btg/memory_sink.h"

namespace skyloom::testing {

// A memory sink that fails like a full disk: bytes below `fail_at_byte` are kept, and the write
// that reaches that byte keeps its part below it and fails. A seek to `refuse_seek_to` fails too.
// It counts the calls made after its first failure, which a writer should not make.
class FaultySink final : public btg::ByteSink {
 public:
  struct Faults {
    std::int64_t fail_at_byte = std::numeric_limits<std::int64_t>::max();
    std::int64_t refuse_seek_to = -1;
  };

  explicit FaultySink(Faults faults) : faults_(faults) {}

  [[nodiscard]] btg::SinkStatus Seek(std::int64_t offset) override {
    if (failed_) ++calls_after_failure_;
    if (offset == faults_.refuse_seek_to) return Fail();
    return memory_.Seek(offset);
  }

  [[nodiscard]] btg::SinkStatus Write(std::span<const std::byte> bytes) override {
    if (failed_) ++calls_after_failure_;
    const std::int64_t room = std::max<std::int64_t>(0, faults_.fail_at_byte - memory_.Position());
    if (static_cast<std::int64_t>(bytes.size()) <= room) return memory_.Write(bytes);
    // A memory sink never refuses a write.
    static_cast<void>(memory_.Write(bytes.first(static_cast<std::size_t>(room))));
    return Fail();
  }

  [[nodiscard]] std::int64_t Position() const override { return memory_.Position(); }

  [[nodiscard]] const std::vector<std::byte>& Bytes() const { return memory_.Bytes(); }
  [[nodiscard]] int CallsAfterFailure() const { return calls_after_failure_; }

 private:
  btg::SinkStatus Fail() {
    failed_ = true;
    return btg::SinkStatus::kFailed;
  }

  Faults faults_;
  btg::MemorySink memory_;
  bool failed_ = false;
  int calls_after_failure_ = 0;
};

}  // namespace skyloom::testing
