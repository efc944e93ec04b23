#include "save/output_file.h"

#include <QByteArray>
#include <QFile>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "save/file_replace.h"
#include "save/write_every_byte.h"

namespace skyloom::save {
namespace {

// As many links in a row as the system itself follows before it gives up with ELOOP.
constexpr int kLongestLinkChain = 40;

OutputResult Failed(const QString& path, const QString& reason) {
  return {OutputEnd::kFailed, Failure{Action::kSave, path, reason}};
}

// `path` with the symbolic links of its last part followed, also to a target that does not exist
// yet, so that the file which replaces the target is made in the target's own folder. Sets errno
// to ELOOP and returns nothing for a chain of links that does not end.
std::optional<QByteArray> FollowLinks(QByteArray path) {
  for (int hop = 0; hop < kLongestLinkChain; ++hop) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.constData(), target, sizeof target);
    // EINVAL: not a link; ENOENT: nothing there. Either way this is the path to write.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) return path;
    QByteArray next(target, length);
    if (!next.startsWith('/')) {
      const qsizetype slash = path.lastIndexOf('/');
      if (slash >= 0) next.prepend(path.left(slash + 1));
    }
    path = std::move(next);
  }
  errno = ELOOP;
  return std::nullopt;
}

OutputResult WriteInPlace(const QString& path, QByteArrayView bytes, const OutputFaults& faults) {
  QFile node(path);
  if (!node.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return Failed(path, node.errorString());
  const auto write = [&](const char* data, qint64 count) { return node.write(data, count); };
  if (auto reason = WriteEveryByte(bytes, faults, write, [&] { return node.errorString(); })) {
    return Failed(path, *reason);
  }
  node.close();
  if (node.error() != QFileDevice::NoError) return Failed(path, node.errorString());
  return {};
}

OutputResult WriteOutput(const QString& path, QByteArrayView bytes, ExistingOutput existing,
                         const OutputFaults& faults) {
  if (path.isEmpty()) return Failed(path, QStringLiteral("No file name was given"));
  const std::optional<QByteArray> target = FollowLinks(QFile::encodeName(path));
  if (!target) return Failed(path, SystemReason(errno));
  struct stat status {};
  if (::stat(target->constData(), &status) != 0) {
    if (errno != ENOENT) return Failed(path, SystemReason(errno));
    return ReplaceRegularFile(*target, std::nullopt, bytes, existing, faults, path);
  }
  if (existing == ExistingOutput::kKeep) return {OutputEnd::kKeptExisting, std::nullopt};
  if (S_ISDIR(status.st_mode)) return Failed(path, SystemReason(EISDIR));
  // Renaming over a device, FIFO or socket would replace it: it is written in place.
  if (!S_ISREG(status.st_mode)) return WriteInPlace(path, bytes, faults);
  return ReplaceRegularFile(*target, status.st_mode, bytes, existing, faults, path);
}

}  // namespace

std::optional<Failure> WriteOutputFile(const QString& path, QByteArrayView bytes, const OutputFaults& faults) {
  return WriteOutput(path, bytes, ExistingOutput::kReplace, faults).failure;
}

OutputResult WriteNewOutputFile(const QString& path, QByteArrayView bytes, const OutputFaults& faults) {
  return WriteOutput(path, bytes, ExistingOutput::kKeep, faults);
}

std::optional<Failure> MakeFolder(const QString& folder) {
  std::error_code error;
  std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
  if (!error) return std::nullopt;
  return Failure{Action::kMakeFolder, folder, SystemReason(error.value())};
}

}  // namespace skyloom::save
