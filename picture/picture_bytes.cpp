#include "picture/picture_bytes.h"

#include <QFile>
#include <QIODevice>
#include <QString>

namespace skyloom::picture {
namespace {

constexpr qint64 kReadChunk = qint64{1} << 20;

}  // namespace

PictureBytes::~PictureBytes() {
  if (mapping_ != nullptr) mapped_file_->unmap(mapping_);
}

bool PictureBytes::Map(QFile& file) {
  const qint64 offset = file.pos();
  const qint64 length = file.size() - offset;
  if (length <= 0) return false;
  uchar* mapping = file.map(offset, length);
  if (mapping == nullptr) return false;
  mapped_file_ = &file;
  mapping_ = mapping;
  data_ = {mapping, static_cast<std::size_t>(length)};
  return true;
}

std::optional<LoadError> PictureBytes::Read(QIODevice& device, qint64 memory_limit) {
  Q_ASSERT(device.isReadable());
  // Special files such as pipes cannot be mapped and are read like any other stream.
  if (auto* file = qobject_cast<QFile*>(&device); file != nullptr && !file->isSequential() && Map(*file)) {
    return std::nullopt;
  }
  read_.clear();
  for (;;) {
    const qint64 held = read_.size();
    read_.resize(held + kReadChunk);
    const qint64 count = device.read(read_.data() + held, kReadChunk);
    if (count < 0) {
      read_.clear();
      return LoadError{LoadFailure::kCannotRead, device.errorString()};
    }
    read_.resize(held + count);
    if (read_.size() > memory_limit) {
      read_.clear();
      return LoadError{
          LoadFailure::kTooLarge,
          QStringLiteral("The file is larger than the %1 MiB a picture may take in memory").arg(memory_limit >> 20)};
    }
    // A stream with no data at hand may still be waiting for more; one that cannot wait has ended.
    if (count == 0 && !device.waitForReadyRead(-1)) break;
  }
  data_ = {reinterpret_cast<const unsigned char*>(read_.constData()), static_cast<std::size_t>(read_.size())};
  return std::nullopt;
}

}  // namespace skyloom::picture
