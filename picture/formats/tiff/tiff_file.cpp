#include "picture/formats/tiff/tiff_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "picture/libraries/tiff_library.h"

namespace skyloom::picture {

TiffFile::TiffFile(std::span<const unsigned char> data, std::int64_t most_allocated)
    : session_(std::make_unique<Session>()) {
  session_->data = data;
  const TiffLibrary& tiff = Tiff();
  TIFFOpenOptions* options = tiff.TIFFOpenOptionsAlloc();
  if (options == nullptr) {
    session_->first_error = "Out of memory";
    return;
  }
  tiff.TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(most_allocated));
  tiff.TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, session_.get());
  tiff.TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, session_.get());
  // No name, since libtiff starts some messages with it. "r": read, the data mapped; "O": where each strip or
  // tile lies read from the directory when asked for.
  tiff_ = tiff.TIFFClientOpenExt("", "rO", session_.get(), Read, Write, Seek, Close, Size, Map, Unmap, options);
  tiff.TIFFOpenOptionsFree(options);
}

TiffFile::~TiffFile() {
  if (tiff_ != nullptr) Tiff().TIFFClose(tiff_);
}

tmsize_t TiffFile::Read(thandle_t session, void* buffer, tmsize_t size) {
  auto* file = static_cast<Session*>(session);
  const std::uint64_t available = file->position < file->data.size() ? file->data.size() - file->position : 0;
  const std::uint64_t count = std::min<std::uint64_t>(available, std::uint64_t(std::max<tmsize_t>(size, 0)));
  if (count > 0) std::memcpy(buffer, file->data.data() + file->position, std::size_t(count));
  file->position += count;
  return tmsize_t(count);
}

tmsize_t TiffFile::Write(thandle_t, void*, tmsize_t) { return -1; }

toff_t TiffFile::Seek(thandle_t session, toff_t offset, int whence) {
  auto* file = static_cast<Session*>(session);
  switch (whence) {
    case SEEK_SET:
      file->position = offset;
      break;
    case SEEK_CUR:
      file->position += offset;
      break;
    case SEEK_END:
      file->position = file->data.size() + offset;
      break;
    default:
      return toff_t(-1);
  }
  return file->position;
}

int TiffFile::Close(thandle_t) { return 0; }

toff_t TiffFile::Size(thandle_t session) { return static_cast<Session*>(session)->data.size(); }

// libtiff only reads through the mapping.
int TiffFile::Map(thandle_t session, void** base, toff_t* size) {
  auto* file = static_cast<Session*>(session);
  *base = const_cast<unsigned char*>(file->data.data());
  *size = file->data.size();
  return 1;
}

void TiffFile::Unmap(thandle_t, void*, toff_t) {}

// Returning 1 keeps the message from libtiff's global handlers, which would print it.
int TiffFile::OnError(TIFF*, void* session, const char* module, const char* format, va_list arguments) {
  auto* file = static_cast<Session*>(session);
  if (file->first_error.empty()) {
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    file->first_error = module != nullptr && module[0] != '\0' ? std::string(module) + ": " + message : message;
  }
  return 1;
}

// libtiff warns of what it reads past (unknown tags, odd counts) and carries on; the picture is the same.
int TiffFile::OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace skyloom::picture
