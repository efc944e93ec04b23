#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <span>

#include "picture/input/mapped_file.h"
#include "picture/load_error.h"

class QFile;
class QIODevice;

namespace skyloom::picture {

// The bytes of a picture file, from a device's current position to its end. A regular file is mapped
// read-only, which spares the copy and the page faults of a fresh buffer (about 6 % of a 24-megapixel
// JPEG's whole convert); a pipe, standard input or a file that cannot be mapped is read into memory.
// Another program may shorten a mapped file while it is decoded (a download or a camera import still in
// progress): the guard of MappedFile then turns the pages past the new end into zeros instead of letting
// SIGBUS end the process, and Changed() afterwards reports the file as cut short, whatever the decoder
// made of the zeros.
class PictureBytes {
 public:
  // Makes the bytes of `device`, open for reading, available through Data(). Fails with the device's
  // reason, or as too large when more than `memory_limit` bytes would have to be read into memory. Inside
  // a load, the bytes of a file of known size are held from the process's memory budget before reading.
  [[nodiscard]] std::optional<LoadError> Read(QIODevice& device, qint64 memory_limit);

  [[nodiscard]] std::span<const unsigned char> Data() const {
    if (mapped_) return mapped_->Data();
    return {reinterpret_cast<const unsigned char*>(read_.constData()), static_cast<std::size_t>(read_.size())};
  }
  // Bytes of the file in memory. A mapping counts as wholly held, as a read file would be, so that the
  // decoders' memory estimates and the limits stay the same either way.
  [[nodiscard]] qint64 HeldBytes() const { return static_cast<qint64>(Data().size()); }
  [[nodiscard]] bool IsMapped() const { return mapped_.has_value(); }

  // Once the bytes are decoded: a truncation error when the file mapped was cut short, or grew, since it
  // was mapped; none for bytes read, which a change after the read cannot touch.
  [[nodiscard]] std::optional<LoadError> Changed() const;

 private:
  [[nodiscard]] std::optional<LoadError> ReadFile(QFile& file, qint64 memory_limit);
  [[nodiscard]] std::optional<LoadError> ReadStream(QIODevice& device, qint64 memory_limit);

  std::optional<MappedFile> mapped_;
  QByteArray read_;
};

}  // namespace skyloom::picture
