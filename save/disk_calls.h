#pragma once

namespace skyloom::save {

// The calls of a write that decide what a power cut or a kill leaves on the disk, made through
// one object so that a test can see their order or make one fail. Each returns 0, or -1 with
// errno set, as the system call it stands for.
class DiskCalls {
 public:
  virtual ~DiskCalls() = default;

  // fdatasync(descriptor): the file's content is on the disk.
  virtual int FlushData(int descriptor) = 0;
  // linkat(from_folder, from, AT_FDCWD, to, flags): the file gets the further name `to`.
  virtual int Link(int from_folder, const char* from, const char* to, int flags) = 0;
  // rename(from, to), or with RENAME_NOREPLACE in `flags` renameat2, which leaves a `to` that exists.
  virtual int Rename(const char* from, const char* to, unsigned flags) = 0;
  // Opens `folder`, puts its entries on the disk (fsync) and closes it: a name given or taken in
  // it is then kept through a power cut.
  virtual int SyncFolder(const char* folder) = 0;
};

// The system's own calls.
[[nodiscard]] DiskCalls& SystemDiskCalls();

}  // namespace skyloom::save
