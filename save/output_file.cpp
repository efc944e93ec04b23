#include "save/output_file.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace skyloom::save {
namespace {

// Whether `path` names something that exists and is neither a regular file nor a folder, after
// following symbolic links: such a node is written in place, as renaming over it would replace it.
bool IsSpecialNode(const QString& path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return false;
  return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

// Writes all of `bytes` to `file`, or returns the reason it could not. A write that takes fewer
// bytes than it was given, as one does when the disk fills up, is repeated for the rest: the
// repeat is where the system says why.
std::optional<QString> WriteAll(QFileDevice& file, QByteArrayView bytes, const OutputFaults& faults) {
  qint64 written = 0;
  bool last_was_short = false;
  while (written < bytes.size()) {
    qint64 asked = bytes.size() - written;
    if (faults.room) {
      asked = std::min(asked, std::max<qint64>(*faults.room - written, 0));
      if (asked == 0) return SystemReason(ENOSPC);
    }
    const qint64 taken = file.write(bytes.data() + written, asked);
    if (taken < 0) return file.errorString();
    if (taken == 0 && last_was_short) {
      return QStringLiteral("Only %1 of %2 bytes could be written").arg(written).arg(bytes.size());
    }
    last_was_short = taken < bytes.size() - written;
    written += taken;
  }
  return std::nullopt;
}

Failure SaveFailure(const QString& path, const QString& reason) { return {Action::kSave, path, reason}; }

std::optional<Failure> WriteInPlace(const QString& path, QByteArrayView bytes, const OutputFaults& faults) {
  QFile node(path);
  if (!node.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return SaveFailure(path, node.errorString());
  if (auto reason = WriteAll(node, bytes, faults)) return SaveFailure(path, *reason);
  node.close();
  if (node.error() != QFileDevice::NoError) return SaveFailure(path, node.errorString());
  return std::nullopt;
}

std::optional<Failure> ReplaceAtomically(const QString& path, QByteArrayView bytes, const OutputFaults& faults) {
  QSaveFile file(path);
  // Never fall back to writing the target in place: a failure would leave it half overwritten.
  file.setDirectWriteFallback(false);
  // Unbuffered, so that a short write reaches the loop above rather than the final flush, where
  // the system's reason would be lost.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return SaveFailure(path, file.errorString());
  if (auto reason = WriteAll(file, bytes, faults)) {
    file.cancelWriting();
    return SaveFailure(path, *reason);
  }
  if (faults.before_replace) faults.before_replace();
  if (!file.commit()) return SaveFailure(path, file.errorString());
  return std::nullopt;
}

}  // namespace

std::optional<Failure> WriteOutputFile(const QString& path, QByteArrayView bytes, const OutputFaults& faults) {
  if (path.isEmpty()) return SaveFailure(path, QStringLiteral("No file name was given"));
  if (IsSpecialNode(path)) return WriteInPlace(path, bytes, faults);
  return ReplaceAtomically(path, bytes, faults);
}

std::optional<Failure> MakeFolder(const QString& folder) {
  std::error_code error;
  std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
  if (!error) return std::nullopt;
  return Failure{Action::kMakeFolder, folder, SystemReason(error.value())};
}

}  // namespace skyloom::save
