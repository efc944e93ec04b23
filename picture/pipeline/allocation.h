#pragma once

#include <new>
#include <utility>

namespace skyloom::picture {

// Runs `allocate`, whose containers or `new` may find no memory, and says whether they found it. A build
// without exceptions (the web page's) has no bad_alloc to catch, and a failed allocation ends the program
// there instead: its callers check what a picture needs against the memory limit before the work, so that
// the allocations which follow are within it.
template <typename Allocate>
[[nodiscard]] bool Allocated(Allocate&& allocate) {
#if defined(__cpp_exceptions)
  try {
    std::forward<Allocate>(allocate)();
  } catch (const std::bad_alloc&) {
    return false;
  }
#else
  std::forward<Allocate>(allocate)();
#endif
  return true;
}

}  // namespace skyloom::picture
