#include "cli/file_source.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>

#include "btg/reader.h"
#include "cli/options.h"

namespace skyloom::cli {

std::optional<QString> FileSource::Open(const QString& path) {
  if (path == QLatin1String(kStandardStream)) {
    if (!file_.open(stdin, QIODevice::ReadOnly)) return file_.errorString();
  } else {
    if (QFileInfo(path).isDir()) return QStringLiteral("It is a folder, not a background file");
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly)) return file_.errorString();
  }
  if (!file_.isSequential()) return std::nullopt;
  // Reading one byte past the longest file tells a too long stream without holding all of it.
  QByteArray content = file_.read(btg::kLongestFile + 1);
  if (file_.error() != QFileDevice::NoError) return file_.errorString();
  held_ = std::move(content);
  return std::nullopt;
}

std::int64_t FileSource::Length() const { return held_ ? held_->size() : file_.size(); }

btg::SourceStatus FileSource::ReadAt(std::int64_t offset, std::span<std::byte> bytes) {
  const auto size = static_cast<qint64>(bytes.size());
  if (held_) {
    std::copy_n(reinterpret_cast<const std::byte*>(held_->constData()) + offset, bytes.size(), bytes.data());
    return btg::SourceStatus::kDone;
  }
  if (!file_.seek(offset)) {
    failure_reason_ = file_.errorString();
    return btg::SourceStatus::kFailed;
  }
  const qint64 read = file_.read(reinterpret_cast<char*>(bytes.data()), size);
  if (read != size) {
    // A file that shrinks while it is read comes back short without an error.
    failure_reason_ = read < 0 ? file_.errorString() : QStringLiteral("The file became shorter while it was read");
    return btg::SourceStatus::kFailed;
  }
  return btg::SourceStatus::kDone;
}

}  // namespace skyloom::cli
