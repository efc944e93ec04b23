/*
 * Passes each disk call of a write to Linux through one shared object without state, leaving errno
 * as the failing call set it.
 */
#include "save/disk_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace skyloom::save {
namespace {

class SystemCalls final : public DiskCalls {
 public:
  int FlushData(int descriptor) override { return ::fdatasync(descriptor); }

  int Link(int from_folder, const char* from, const char* to, int flags) override {
    return ::linkat(from_folder, from, AT_FDCWD, to, flags);
  }

  int Rename(const char* from, const char* to, unsigned flags) override {
    // Without flags the plain call does, and it replaces an existing `to` in one step.
    if (flags == 0) return ::rename(from, to);
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
  }

  int SyncFolder(const char* folder) override {
    const int descriptor = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return -1;
    int result = ::fsync(descriptor);
    // A file system that cannot sync a folder (EINVAL) has nothing of it to put on a disk.
    if (result != 0 && errno == EINVAL) result = 0;
    // The close below may change errno, so the value from fsync is put back; a failed close counts
    // only when the sync succeeded.
    const int error = errno;
    if (::close(descriptor) != 0 && result == 0) return -1;
    errno = error;
    return result;
  }
};

}  // namespace

DiskCalls& SystemDiskCalls() {
  static SystemCalls calls;
  return calls;
}

}  // namespace skyloom::save
