#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <span>

#include "picture/picture_loader.h"

class QFile;
class QIODevice;

namespace skyloom::picture {

// The bytes of a picture file, from a device's current position to its end. A regular file is mapped, so
// that its pages stay with the system's file cache instead of being copied; any other device is read.
class PictureBytes {
 public:
  PictureBytes() = default;
  ~PictureBytes();
  PictureBytes(const PictureBytes&) = delete;
  PictureBytes& operator=(const PictureBytes&) = delete;

  // Makes the bytes of `device`, open for reading, available through Data(). Fails with the device's
  // reason, or as too large when more than `memory_limit` bytes would have to be read into memory.
  [[nodiscard]] std::optional<LoadError> Read(QIODevice& device, qint64 memory_limit);

  [[nodiscard]] std::span<const unsigned char> Data() const { return data_; }
  // Bytes held in the process's own memory rather than mapped.
  [[nodiscard]] qint64 HeldBytes() const { return read_.size(); }

 private:
  [[nodiscard]] bool Map(QFile& file);

  QFile* mapped_file_ = nullptr;
  uchar* mapping_ = nullptr;
  QByteArray read_;
  std::span<const unsigned char> data_;
};

}  // namespace skyloom::picture
