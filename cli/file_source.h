#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

#include "btg/byte_source.h"

namespace skyloom::cli {

// A background file opened for reading, as a byte source. A regular file is read by position; a
// pipe or terminal is read into memory, at most one byte more than the longest background file.
class FileSource final : public btg::ByteSource {
 public:
  // Opens `path`, "-" for standard input; returns the reason, in the system's words where it gives any, when it cannot.
  [[nodiscard]] std::optional<QString> Open(const QString& path);

  [[nodiscard]] std::int64_t Length() const override;
  [[nodiscard]] btg::SourceStatus ReadAt(std::int64_t offset, std::span<std::byte> bytes) override;

  // Why the last failed ReadAt failed.
  [[nodiscard]] const QString& FailureReason() const { return failure_reason_; }

 private:
  QFile file_;
  std::optional<QByteArray> held_;  // the content of a device that cannot seek
  QString failure_reason_;
};

}  // namespace skyloom::cli
