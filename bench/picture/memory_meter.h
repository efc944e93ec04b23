#pragma once

#include <cstdint>

namespace skyloom::bench {

// Heap bytes allocated through malloc and its relatives, counted by the allocator wrappers of this
// benchmark; not available in a sanitized build, where the sanitizer owns the allocator.
[[nodiscard]] bool HeapIsMetered();
[[nodiscard]] std::int64_t LiveHeapBytes();
// Starts a new peak at the live heap of now.
void ResetHeapPeak();
[[nodiscard]] std::int64_t HeapPeakBytes();

// The process's resident set now and at its peak since ResetResidentPeak, from /proc/self; -1 when the
// system does not tell.
[[nodiscard]] std::int64_t ResidentBytes();
[[nodiscard]] bool ResetResidentPeak();
[[nodiscard]] std::int64_t ResidentPeakBytes();

// Peak heap and resident memory above what was in use when the meter was made.
class MemoryMeter {
 public:
  MemoryMeter();
  [[nodiscard]] std::int64_t AddedHeapPeak() const;
  [[nodiscard]] std::int64_t AddedResidentPeak() const;

 private:
  std::int64_t heap_at_start_;
  std::int64_t resident_at_start_;
  bool resident_peak_reset_;
};

}  // namespace skyloom::bench
