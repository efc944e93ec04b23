#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <tiffio.h>

namespace skyloom::picture {

// A TIFF file's data opened by libtiff where it lies, mapped rather than copied, its first directory read.
// Every error libtiff has about the data is kept here, the first of them for the reason a picture is refused,
// and nothing it says is printed. libtiff reads where each strip or tile lies when it is asked, not a list of
// them all while it opens the file. Precondition: LoadTiffLibrary() is not null.
class TiffFile {
 public:
  // No single allocation libtiff makes for the file may be larger than `most_allocated` bytes.
  TiffFile(std::span<const unsigned char> data, std::int64_t most_allocated);
  ~TiffFile();
  TiffFile(const TiffFile&) = delete;
  TiffFile& operator=(const TiffFile&) = delete;

  // Null when libtiff could not read the header or the first directory.
  [[nodiscard]] TIFF* Handle() const { return tiff_; }
  // libtiff's first error, as "<where>: <what>", or empty.
  [[nodiscard]] const std::string& FirstError() const { return session_->first_error; }

 private:
  struct Session {
    std::span<const unsigned char> data;
    std::uint64_t position = 0;
    std::string first_error;
  };
  static tmsize_t Read(thandle_t session, void* buffer, tmsize_t size);
  static tmsize_t Write(thandle_t session, void* buffer, tmsize_t size);
  static toff_t Seek(thandle_t session, toff_t offset, int whence);
  static int Close(thandle_t session);
  static toff_t Size(thandle_t session);
  static int Map(thandle_t session, void** base, toff_t* size);
  static void Unmap(thandle_t session, void* base, toff_t size);
  static int OnError(TIFF* tiff, void* session, const char* module, const char* format, va_list arguments);
  static int OnWarning(TIFF* tiff, void* session, const char* module, const char* format, va_list arguments);

  std::unique_ptr<Session> session_;  // where libtiff's callbacks find it
  TIFF* tiff_ = nullptr;
};

}  // namespace skyloom::picture
