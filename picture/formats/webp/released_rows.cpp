#include "picture/formats/webp/released_rows.h"

#include <sys/mman.h>

#include <cstdint>

namespace skyloom::picture {

ReleasedRows::ReleasedRows(std::int64_t row_bytes, std::int64_t rows) : row_bytes_(row_bytes) {
  if (row_bytes <= 0 || rows <= 0) return;
  const std::size_t bytes = std::size_t(row_bytes) * std::size_t(rows);
  // A huge page more, so that the rows start on one. Not reserved: the rows take memory as they are
  // written, and the caller has counted them all.
  const std::size_t mapping_bytes = bytes + kPageBytes;
  void* mapping =
      mmap(nullptr, mapping_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) return;
  mapping_ = mapping;
  mapping_bytes_ = mapping_bytes;
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(mapping) + kPageBytes - 1) & ~(kPageBytes - 1);
  data_ = reinterpret_cast<unsigned char*>(start);
  bytes_ = bytes;
#ifdef MADV_HUGEPAGE
  // Only a hint: without huge pages the rows are the same, faulted in 4 KiB at a time.
  (void)madvise(data_, bytes_, MADV_HUGEPAGE);
#endif
}

ReleasedRows::~ReleasedRows() {
  if (mapping_ != nullptr) munmap(mapping_, mapping_bytes_);
}

void ReleasedRows::ReleaseAbove(std::int64_t row) {
  if (data_ == nullptr) return;
  const std::size_t end = std::size_t(row) * std::size_t(row_bytes_) / kPageBytes * kPageBytes;
  if (end <= released_) return;
  // Where the system does not give them back, the pages stay as they are: nothing is lost but memory.
  (void)madvise(data_ + released_, end - released_, MADV_DONTNEED);
  released_ = end;
}

}  // namespace skyloom::picture
