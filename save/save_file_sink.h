#pragma once

#include <QSaveFile>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

#include "btg/byte_sink.h"

namespace skyloom::save {

// A byte sink over an open QSaveFile: the bytes go to a temporary file beside the target, which
// replaces the target only when the caller commits. On the first failure the sink cancels the
// save, keeps the system's reason and refuses everything after it.
class SaveFileSink final : public btg::ByteSink {
 public:
  // `file` must be open for writing and outlive the sink. `free_bytes` makes the device behave
  // like a disk with that much room: the write that needs more comes back short, as on a full
  // disk. Tests use it; the program passes nothing.
  explicit SaveFileSink(QSaveFile& file, std::optional<qint64> free_bytes = std::nullopt)
      : file_(file), free_bytes_(free_bytes) {}

  [[nodiscard]] btg::SinkStatus Seek(std::int64_t offset) override;
  [[nodiscard]] btg::SinkStatus Write(std::span<const std::byte> bytes) override;
  [[nodiscard]] std::int64_t Position() const override { return position_; }

  // Why the first failed call failed, in the system's words where it gave any; empty before.
  [[nodiscard]] const QString& FailureReason() const { return failure_reason_; }

 private:
  btg::SinkStatus Fail(const QString& reason);
  [[nodiscard]] btg::SinkStatus MoveDeviceTo(qint64 offset);
  [[nodiscard]] btg::SinkStatus WriteAll(const char* data, qint64 size);

  QSaveFile& file_;
  std::optional<qint64> free_bytes_;
  qint64 position_ = 0;         // where the caller's next byte goes
  qint64 device_position_ = 0;  // where the file's next byte goes
  qint64 end_ = 0;              // the length of what has been written
  qint64 bytes_written_ = 0;
  bool failed_ = false;
  QString failure_reason_;
};

}  // namespace skyloom::save
