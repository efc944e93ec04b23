#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <span>

#include "picture/picture_loader.h"

class QFile;
class QIODevice;

namespace skyloom::picture {

// The bytes of a picture file, from a device's current position to its end, read into memory. A file is
// read, never mapped: another program may shorten it while it is read (a download or a camera import
// still in progress), and a mapping would then end the process with SIGBUS, where a read just comes back
// short and the picture is reported as cut short.
class PictureBytes {
 public:
  // Makes the bytes of `device`, open for reading, available through Data(). Fails with the device's
  // reason, or as too large when more than `memory_limit` bytes would have to be read into memory. Inside
  // a load, the bytes of a file of known size are held from the process's memory budget before reading.
  [[nodiscard]] std::optional<LoadError> Read(QIODevice& device, qint64 memory_limit);

  [[nodiscard]] std::span<const unsigned char> Data() const {
    return {reinterpret_cast<const unsigned char*>(read_.constData()), static_cast<std::size_t>(read_.size())};
  }
  // Bytes held in the process's own memory.
  [[nodiscard]] qint64 HeldBytes() const { return read_.size(); }

 private:
  [[nodiscard]] std::optional<LoadError> ReadFile(QFile& file, qint64 memory_limit);
  [[nodiscard]] std::optional<LoadError> ReadStream(QIODevice& device, qint64 memory_limit);

  QByteArray read_;
};

}  // namespace skyloom::picture
