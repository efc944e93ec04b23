#include "picture/libraries/library_diagnostics.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace skyloom::picture {
namespace {

thread_local int quiet_depth = 0;

// The stream that stands in for stderr: a write from a quiet thread is taken and dropped, any other goes
// to the descriptor whole.
ssize_t WriteUnlessQuiet(void* /*cookie*/, const char* bytes, std::size_t size) {
  if (quiet_depth > 0) return ssize_t(size);
  std::size_t written = 0;
  while (written < size) {
    const ssize_t result = ::write(STDERR_FILENO, bytes + written, size - written);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return written > 0 ? ssize_t(written) : -1;
    written += std::size_t(result);
  }
  return ssize_t(written);
}

// stderr is replaced once, before the first scope: the C library lets a program assign it, and the
// libraries read it at every write.
void InstallFilter() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    const cookie_io_functions_t functions{nullptr, WriteUnlessQuiet, nullptr, nullptr};
    FILE* filtered = fopencookie(nullptr, "w", functions);
    if (filtered == nullptr) return;  // then the libraries' lines show, and nothing else changes
    setvbuf(filtered, nullptr, _IONBF, 0);
    std::fflush(stderr);
    stderr = filtered;
  });
}

}  // namespace

QuietDiagnostics::QuietDiagnostics() {
  InstallFilter();
  ++quiet_depth;
}

QuietDiagnostics::~QuietDiagnostics() { --quiet_depth; }

}  // namespace skyloom::picture
