#include "picture/pipeline/raster.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "picture/pipeline/allocation.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace skyloom::picture {
namespace {

// The bytes of a raster of `size`, 0 when it has no pixels or more than memory can address.
std::size_t BytesOf(PixelSize size) {
  if (size.empty()) return 0;
  const auto pixels = static_cast<std::uint64_t>(size.area());
  if (pixels > std::numeric_limits<std::size_t>::max() / sizeof(Pixel)) return 0;
  return std::size_t(pixels) * sizeof(Pixel);
}

}  // namespace

template <typename Release>
Raster Raster::Owning(PixelSize size, Pixel* pixels, Release release) {
  Raster raster;
  // Without the memory for its count, shared_ptr releases the pixels itself.
  if (!Allocated([&] { raster = Raster(size, std::shared_ptr<Pixel[]>(pixels, release)); })) return {};
  return raster;
}

Raster Raster::Allocate(PixelSize size) {
  const std::size_t bytes = BytesOf(size);
  if (bytes == 0) return {};
  auto* pixels = static_cast<Pixel*>(std::malloc(bytes));
  if (pixels == nullptr) return {};
  return Owning(size, pixels, [](Pixel* memory) { std::free(memory); });
}

Raster Raster::Untouched(PixelSize size) {
  const std::size_t bytes = BytesOf(size);
  if (bytes == 0) return {};
#if defined(__linux__)
  // A calloc of this size is such a mapping too, but only while the allocator's threshold for mappings has
  // not grown past it.
  void* start = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) return {};
  return Owning(size, static_cast<Pixel*>(start), [bytes](Pixel* memory) { munmap(memory, bytes); });
#else
  auto* pixels = static_cast<Pixel*>(std::calloc(bytes, 1));
  if (pixels == nullptr) return {};
  return Owning(size, pixels, [](Pixel* memory) { std::free(memory); });
#endif
}

Raster Raster::ForWriting(PixelSize size) {
  Raster raster = Allocate(size);
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  // Fresh from the system, its pages are asked for all at once rather than one fault at a time (the
  // README's performance section has the figures); where the system cannot, the faults take them as before.
  if (!raster.IsNull()) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(raster.Pixels());
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + raster.ByteCount()) & ~(page - 1);
    if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
  }
#endif
  return raster;
}

bool operator==(const Raster& a, const Raster& b) {
  if (a.size_ != b.size_ || a.IsNull() != b.IsNull()) return false;
  if (a.IsNull()) return true;
  return std::equal(a.Pixels(), a.Pixels() + a.size_.area(), b.Pixels());
}

}  // namespace skyloom::picture
