#include "save/output_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "save/disk_calls.h"
#include "save/file_replace.h"
#include "save/output_folders.h"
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

// A regular file written through a temporary one: the leftovers of killed writes of it removed
// first, and its folder synced once it has its new name, here or by the caller's `folders`.
OutputResult ReplaceInFolder(const QByteArray& target, std::optional<mode_t> old_permissions, QByteArrayView bytes,
                             ExistingOutput existing, const OutputFaults& faults, const QString& path,
                             OutputFolders* folders) {
  std::optional<OutputFolders> own;
  if (!folders) folders = &own.emplace(faults);
  folders->ClearLeftovers(target);
  OutputResult result = ReplaceRegularFile(target, old_permissions, bytes, existing, faults, path);
  if (result.end != OutputEnd::kWritten) return result;
  folders->NameGiven(target);
  if (own) {
    std::vector<Failure> failures = own->SyncAll();
    if (!failures.empty()) return {OutputEnd::kFailed, std::move(failures.front())};
  }
  return result;
}

OutputResult WriteOutput(const QString& path, QByteArrayView bytes, ExistingOutput existing,
                         const OutputFaults& faults, OutputFolders* folders) {
  if (path.isEmpty()) return Failed(path, QStringLiteral("No file name was given"));
  const std::optional<QByteArray> target = FollowLinks(QFile::encodeName(path));
  if (!target) return Failed(path, SystemReason(errno));
  struct stat status {};
  if (::stat(target->constData(), &status) != 0) {
    if (errno != ENOENT) return Failed(path, SystemReason(errno));
    return ReplaceInFolder(*target, std::nullopt, bytes, existing, faults, path, folders);
  }
  if (existing == ExistingOutput::kKeep) return {OutputEnd::kKeptExisting, std::nullopt};
  // Said in the program's words: the system's, "Is a directory", tells a user less.
  if (S_ISDIR(status.st_mode)) return Failed(path, QStringLiteral("It is a folder"));
  // Renaming over a device, FIFO or socket would replace it: it is written in place.
  if (!S_ISREG(status.st_mode)) return WriteInPlace(path, bytes, faults);
  return ReplaceInFolder(*target, status.st_mode, bytes, existing, faults, path, folders);
}

}  // namespace

std::optional<Failure> WriteOutputFile(const QString& path, QByteArrayView bytes, const OutputFaults& faults,
                                       OutputFolders* folders) {
  return WriteOutput(path, bytes, ExistingOutput::kReplace, faults, folders).failure;
}

OutputResult WriteNewOutputFile(const QString& path, QByteArrayView bytes, const OutputFaults& faults,
                                OutputFolders* folders) {
  return WriteOutput(path, bytes, ExistingOutput::kKeep, faults, folders);
}

std::optional<Failure> MakeFolder(const QString& folder, const OutputFaults& faults) {
  // The folders that are missing, deepest first: each is a new name in its parent, which is synced
  // once it is made, or a power cut could take the folder back with the outputs in it.
  std::vector<std::filesystem::path> missing;
  std::error_code error;
  std::filesystem::path part = std::filesystem::path(QFile::encodeName(folder).toStdString()).lexically_normal();
  if (!part.has_filename()) part = part.parent_path();  // "out/" names "out"
  while (!part.empty() && !std::filesystem::exists(part, error)) {
    missing.push_back(part);
    if (part == part.parent_path()) break;
    part = part.parent_path();
  }
  std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
  if (error) return Failure{Action::kMakeFolder, folder, SystemReason(error.value())};
  DiskCalls& calls = faults.disk_calls ? *faults.disk_calls : SystemDiskCalls();
  for (const std::filesystem::path& made : missing) {
    const std::filesystem::path parent = made.has_parent_path() ? made.parent_path() : std::filesystem::path(".");
    if (calls.SyncFolder(parent.c_str()) != 0) {
      const int sync_error = errno;
      return Failure{Action::kSyncFolder, QDir(QFile::decodeName(QByteArray(parent.c_str()))).absolutePath(),
                     SystemReason(sync_error)};
    }
  }
  return std::nullopt;
}

}  // namespace skyloom::save
