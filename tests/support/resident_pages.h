#pragma once

#include <QImage>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace skyloom::testing {

// Whether any page lying wholly inside rows `first` to `last` of `picture` has been read or written since
// the system handed out its memory: mincore counts a page once anything maps it, the shared zero page of
// a read included. The rows must lie in memory of their own mapping, as a picture of untouched rows does.
inline bool AnyWholePageTouched(const QImage& picture, int first, int last) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto bits = reinterpret_cast<std::uintptr_t>(picture.constBits());
  const auto line = static_cast<std::uintptr_t>(picture.bytesPerLine());
  const std::uintptr_t start = (bits + line * std::uintptr_t(first) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (bits + line * std::uintptr_t(last + 1)) & ~(page - 1);
  if (end <= start) return false;
  std::vector<unsigned char> resident((end - start) / page);
  if (mincore(reinterpret_cast<void*>(start), end - start, resident.data()) != 0) return true;
  for (const unsigned char flags : resident) {
    if ((flags & 1u) != 0) return true;
  }
  return false;
}

}  // namespace skyloom::testing
