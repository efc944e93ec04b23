#include "picture/input/picture_bytes.h"

#include <QFile>
#include <QIODevice>
#include <QString>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "picture/limits/memory_budget.h"

namespace skyloom::picture {
namespace {

constexpr qint64 kReadChunk = qint64{1} << 20;

LoadError TooLarge(qint64 memory_limit) {
  return {LoadFailure::kTooLarge,
          QStringLiteral("The file is larger than the %1 MiB a picture may take in memory").arg(memory_limit >> 20)};
}

}  // namespace

std::optional<LoadError> PictureBytes::Read(QIODevice& device, qint64 memory_limit) {
  Q_ASSERT(device.isReadable());
  mapped_.reset();
  read_.clear();
  try {
    // Special files such as pipes have no size and no offsets; they are read like any other stream.
    if (auto* file = qobject_cast<QFile*>(&device); file != nullptr && !file->isSequential() && file->handle() >= 0) {
      return ReadFile(*file, memory_limit);
    }
    return ReadStream(device, memory_limit);
  } catch (const std::bad_alloc&) {
    read_.clear();
    return TooLarge(memory_limit);
  }
}

std::optional<LoadError> PictureBytes::ReadFile(QFile& file, qint64 memory_limit) {
  const qint64 offset = file.pos();
  const qint64 length = file.size() - offset;
  if (length <= 0) return std::nullopt;
  if (length > memory_limit) return TooLarge(memory_limit);
  if (BudgetScope* scope = BudgetScope::Current()) scope->HoldInAll(length);
  // Mapped where it can be, otherwise read.
  mapped_ = MappedFile::Map(file.handle(), offset, length);
  if (mapped_) return std::nullopt;
  // Made at its size: resize() would round the allocation up to the next power of two, 8 MiB for a
  // 6.5 MiB photo.
  read_ = QByteArray(length, Qt::Uninitialized);
  // The bytes there now; a file that another program shortens meanwhile comes back short.
  qint64 done = 0;
  while (done < length) {
    const ssize_t count = ::pread(file.handle(), read_.data() + done, std::size_t(length - done), off_t(offset + done));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int error = errno;
      read_.clear();
      return LoadError{LoadFailure::kCannotRead, QString::fromLocal8Bit(std::strerror(error))};
    }
    if (count == 0) break;
    done += count;
  }
  read_.resize(done);
  return std::nullopt;
}

std::optional<LoadError> PictureBytes::Changed() const {
  if (!mapped_) return std::nullopt;
  switch (mapped_->Changed()) {
    case MappedFile::Change::kNone:
      return std::nullopt;
    case MappedFile::Change::kCutShort:
      return LoadError{LoadFailure::kTruncated, QStringLiteral("The file was cut short while it was being read")};
    case MappedFile::Change::kGrown:
      return LoadError{LoadFailure::kTruncated, QStringLiteral("The file was still being written while it was read")};
  }
  return std::nullopt;
}

std::optional<LoadError> PictureBytes::ReadStream(QIODevice& device, qint64 memory_limit) {
  BudgetScope* scope = BudgetScope::Current();
  for (;;) {
    const qint64 held = read_.size();
    if (scope != nullptr) scope->HoldInAll(std::min(held + kReadChunk, memory_limit));
    read_.resize(held + kReadChunk);
    const qint64 count = device.read(read_.data() + held, kReadChunk);
    if (count < 0) {
      read_.clear();
      return LoadError{LoadFailure::kCannotRead, device.errorString()};
    }
    read_.resize(held + count);
    if (read_.size() > memory_limit) {
      read_.clear();
      return TooLarge(memory_limit);
    }
    // A stream with no data at hand may still be waiting for more; one that cannot wait has ended.
    if (count == 0 && !device.waitForReadyRead(-1)) break;
  }
  return std::nullopt;
}

}  // namespace skyloom::picture
