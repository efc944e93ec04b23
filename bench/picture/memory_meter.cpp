/*
 * Measures memory in two ways: heap bytes counted by replaced allocator functions, and the
 * resident set read from /proc/self. The wrappers at the end feed two process-wide atomics, the
 * live total and its peak, which the accessors read. A MemoryMeter resets both peaks when it is
 * made and later reports the growth since then. Because the peaks are shared by the whole process,
 * making a second meter disturbs the readings of the first, and work on other threads is counted
 * too.
 */
#include "bench/picture/memory_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define SKYLOOM_HEAP_METER 0
#else
#define SKYLOOM_HEAP_METER 1
#endif

namespace skyloom::bench {
namespace {

// Constant initialization makes both counters usable by allocations that run before dynamic
// initializers.
std::atomic<std::int64_t> live_bytes{0};
std::atomic<std::int64_t> peak_bytes{0};

}  // namespace

// Counts the usable size of the block, not the requested one, so that CountRelease can find the
// same number from the pointer alone. It runs inside malloc and so must not allocate itself.
[[maybe_unused]] static void CountAllocation(void* block) {
  if (block == nullptr) return;
  const auto size = static_cast<std::int64_t>(malloc_usable_size(block));
  const std::int64_t live = live_bytes.fetch_add(size, std::memory_order_relaxed) + size;
  std::int64_t peak = peak_bytes.load(std::memory_order_relaxed);
  // A failed exchange reloads the peak, so the loop ends once another thread has stored a higher
  // one. With live at 150 and peak at 100, a rival store of 180 makes the exchange fail, and 150 >
  // 180 then stops the loop.
  while (live > peak && !peak_bytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

[[maybe_unused]] static void CountRelease(void* block) {
  if (block == nullptr) return;
  live_bytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
}

bool HeapIsMetered() { return SKYLOOM_HEAP_METER != 0; }
std::int64_t LiveHeapBytes() { return live_bytes.load(); }
void ResetHeapPeak() { peak_bytes.store(live_bytes.load()); }
std::int64_t HeapPeakBytes() { return peak_bytes.load(); }

namespace {

std::int64_t StatusKibibytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t key_length = std::strlen(key);
  while (std::getline(status, line)) {
    // stoll skips the blanks after the key and stops at the unit, so "VmRSS:  1234 kB" gives 1234
    // * 1024 = 1263616 bytes.
    if (line.compare(0, key_length, key) == 0) return std::stoll(line.substr(key_length)) * 1024;
  }
  return -1;
}

}  // namespace

std::int64_t ResidentBytes() { return StatusKibibytes("VmRSS:"); }
std::int64_t ResidentPeakBytes() { return StatusKibibytes("VmHWM:"); }

bool ResetResidentPeak() {
  // Writing 5 to clear_refs starts a new resident high-water mark at the current resident set.
  std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
  if (file == nullptr) return false;
  const bool written = std::fputs("5", file) >= 0;
  // The text may sit in the stream's buffer until fclose, so the close result tells whether the
  // kernel took it. Calling fclose first also closes the file when fputs failed.
  return std::fclose(file) == 0 && written;
}

MemoryMeter::MemoryMeter()
    : heap_at_start_((ResetHeapPeak(), LiveHeapBytes())),
      resident_at_start_(ResidentBytes()),
      resident_peak_reset_(ResetResidentPeak()) {}

std::int64_t MemoryMeter::AddedHeapPeak() const { return HeapIsMetered() ? HeapPeakBytes() - heap_at_start_ : -1; }

std::int64_t MemoryMeter::AddedResidentPeak() const {
  return resident_peak_reset_ && resident_at_start_ >= 0 ? ResidentPeakBytes() - resident_at_start_ : -1;
}

}  // namespace skyloom::bench

#if SKYLOOM_HEAP_METER
// glibc lets a program replace its allocator; these wrappers count what they hand out and pass every
// call on to glibc's own allocator.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) {
  void* block = __libc_malloc(size);
  skyloom::bench::CountAllocation(block);
  return block;
}

void* calloc(std::size_t count, std::size_t size) {
  void* block = __libc_calloc(count, size);
  skyloom::bench::CountAllocation(block);
  return block;
}

void* realloc(void* block, std::size_t size) {
  // The old size must be read first, since the block may be gone after the call.
  const std::size_t old_size = block != nullptr ? malloc_usable_size(block) : 0;
  void* moved = __libc_realloc(block, size);
  // A null result with a nonzero size means failure: the old block lives on and its count must
  // stay. With size 0 the old block was freed, so its bytes are taken off and CountAllocation
  // ignores the null.
  if (moved != nullptr || size == 0) {
    skyloom::bench::live_bytes.fetch_sub(static_cast<std::int64_t>(old_size));
    skyloom::bench::CountAllocation(moved);
  }
  return moved;
}

void free(void* block) {
  // Must come before the release, because the size is read from the block itself.
  skyloom::bench::CountRelease(block);
  __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) {
  void* block = __libc_memalign(alignment, size);
  skyloom::bench::CountAllocation(block);
  return block;
}

// Counted once, inside memalign; counting here or in posix_memalign as well would double the
// bytes.
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
  void* block = memalign(alignment, size);
  if (block == nullptr) return 12;  // ENOMEM
  *result = block;
  return 0;
}

void* valloc(std::size_t size) {
  void* block = __libc_valloc(size);
  skyloom::bench::CountAllocation(block);
  return block;
}

void* pvalloc(std::size_t size) {
  void* block = __libc_pvalloc(size);
  skyloom::bench::CountAllocation(block);
  return block;
}
}
#endif
