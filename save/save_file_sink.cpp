#include "save/save_file_sink.h"

#include <QByteArray>

#include <algorithm>

namespace skyloom::save {

btg::SinkStatus SaveFileSink::Seek(std::int64_t offset) {
  if (failed_) return btg::SinkStatus::kFailed;
  if (offset < 0) return Fail(QStringLiteral("cannot move to position %1").arg(offset));
  // The file moves only when the next write needs it: seeking a buffered file flushes it.
  position_ = offset;
  return btg::SinkStatus::kDone;
}

btg::SinkStatus SaveFileSink::Write(std::span<const std::byte> bytes) {
  if (failed_) return btg::SinkStatus::kFailed;
  if (position_ > end_) {
    // What a file holds between its old end and a write past it is left open by the platform;
    // the gap is written as zero bytes so the file reads the same everywhere.
    if (MoveDeviceTo(end_) == btg::SinkStatus::kFailed) return btg::SinkStatus::kFailed;
    const QByteArray zeros(position_ - end_, '\0');
    if (WriteAll(zeros.constData(), zeros.size()) == btg::SinkStatus::kFailed) return btg::SinkStatus::kFailed;
  } else if (MoveDeviceTo(position_) == btg::SinkStatus::kFailed) {
    return btg::SinkStatus::kFailed;
  }
  if (WriteAll(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
      btg::SinkStatus::kFailed) {
    return btg::SinkStatus::kFailed;
  }
  position_ = device_position_;
  return btg::SinkStatus::kDone;
}

btg::SinkStatus SaveFileSink::MoveDeviceTo(qint64 offset) {
  if (device_position_ == offset) return btg::SinkStatus::kDone;
  if (!file_.seek(offset)) return Fail(file_.errorString());
  device_position_ = offset;
  return btg::SinkStatus::kDone;
}

btg::SinkStatus SaveFileSink::WriteAll(const char* data, qint64 size) {
  qint64 accepted = size;
  if (free_bytes_) accepted = std::clamp<qint64>(*free_bytes_ - bytes_written_, 0, size);
  const qint64 written = file_.write(data, accepted);
  if (written < 0) return Fail(file_.errorString());
  bytes_written_ += written;
  device_position_ += written;
  end_ = std::max(end_, device_position_);
  if (written != size) {
    // A short count may come without an error, as it does when the disk is full.
    return Fail(file_.error() != QFileDevice::NoError
                    ? file_.errorString()
                    : QStringLiteral("only %1 of %2 bytes could be written").arg(written).arg(size));
  }
  return btg::SinkStatus::kDone;
}

btg::SinkStatus SaveFileSink::Fail(const QString& reason) {
  failed_ = true;
  failure_reason_ = reason;
  file_.cancelWriting();
  return btg::SinkStatus::kFailed;
}

}  // namespace skyloom::save
