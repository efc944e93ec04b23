#pragma once

#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <span>

namespace skyloom::picture {

// A regular file mapped read-only, from an offset to the end it had when it was mapped, guarded against
// being shortened meanwhile. Another program may shorten the file while it is mapped (a download or a
// camera import still in progress); reading a page past the new end would then end the process with
// SIGBUS. While a MappedFile lives, its pages are in a process-wide registry that a SIGBUS handler,
// installed with the first mapping, consults: for a fault inside a registered mapping it puts zero pages
// over the rest of it, notes that the file was cut short and lets the reader go on, so a decoder reads
// zeros and the load can then be failed as truncated. Any other SIGBUS goes where it went before: to the
// handler installed before (a sanitizer's, say), else to the default action, which ends the process.
// The file is mapped with mmap rather than QFile::map, since the guard must know the exact range and take
// it out of the registry before it is unmapped, and QFile::map maps private pages writable.
class MappedFile {
 public:
  // As many files as may be mapped at once; a file beyond them is not mapped. Enough for every worker of
  // `convert -j 256` and the window's loads besides.
  static constexpr int kCapacity = 512;

  // Maps `length` (more than 0) bytes from `offset` of the regular file open for reading as `descriptor`.
  // None when it is not a regular file, cannot be mapped (some file systems refuse), or kCapacity files
  // are mapped already: the caller then reads the file instead.
  [[nodiscard]] static std::optional<MappedFile> Map(int descriptor, qint64 offset, qint64 length);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  [[nodiscard]] std::span<const unsigned char> Data() const {
    return {static_cast<const unsigned char*>(mapping_) + lead_, length_};
  }

  enum class Change {
    kNone,      // as long as when it was mapped, and no page read past its end
    kCutShort,  // shortened: a page was read past the new end (and read as zeros), or the file is shorter now
    kGrown,     // longer now than the bytes mapped: the bytes past them are not in Data()
  };
  // Whether the file changed in length since it was mapped, as far as the reads and its present size tell.
  [[nodiscard]] Change Changed() const;

 private:
  MappedFile(void* mapping, std::size_t mapped_length, std::size_t lead, std::size_t length, int descriptor, qint64 end,
             int slot);
  void Release();

  void* mapping_ = nullptr;
  std::size_t mapped_length_ = 0;  // of the mapping, which starts at a page boundary
  std::size_t lead_ = 0;           // bytes of the mapping before the offset asked for
  std::size_t length_ = 0;
  int descriptor_ = -1;  // a duplicate, to look at the file's size again when the reads are done
  qint64 end_ = 0;       // of the bytes mapped, in the file
  int slot_ = -1;        // in the registry
};

}  // namespace skyloom::picture
