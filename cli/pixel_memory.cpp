#include "cli/pixel_memory.h"

#include <sys/mman.h>

#include <cassert>
#include <cstdint>
#include <utility>

namespace skyloom::cli {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

std::optional<PixelMemory> PixelMemory::Map(std::size_t pixels) {
  // Whole huge pages, starting on one: the mapping is made a page larger and its ends cut off.
  const std::size_t bytes = (pixels * sizeof(std::uint32_t) + kHugePage - 1) / kHugePage * kHugePage;
  if (bytes == 0) return std::nullopt;
  void* wide = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (wide == MAP_FAILED) return std::nullopt;
  const auto start = reinterpret_cast<std::uintptr_t>(wide);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(wide, aligned - start);
  if (const std::uintptr_t tail = start + bytes + kHugePage - (aligned + bytes); tail > 0) {
    munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  }
  void* mapping = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  // Only a hint: without huge pages the memory works all the same.
  madvise(mapping, bytes, MADV_HUGEPAGE);
#endif
  return PixelMemory(mapping, bytes);
}

PixelMemory::PixelMemory(PixelMemory&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

PixelMemory::~PixelMemory() {
  if (mapping_ != nullptr) munmap(mapping_, bytes_);
}

PixelRows PixelMemory::Rows(std::size_t offset, int width, int height) const {
  assert((offset + static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) * sizeof(std::uint32_t) <=
         bytes_);
  return {static_cast<std::uint32_t*>(mapping_) + offset, width, height};
}

}  // namespace skyloom::cli
