#include "save/file_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "save/disk_calls.h"
#include "save/temporary_names.h"
#include "save/write_every_byte.h"

namespace skyloom::save {
namespace {

// How many names a temporary file tries before the failure is reported: another file has the
// name only after a crash left it there, or while another save of the same target runs.
constexpr int kNameAttempts = 100;

OutputResult Written() { return {OutputEnd::kWritten, std::nullopt}; }
OutputResult Kept() { return {OutputEnd::kKeptExisting, std::nullopt}; }
OutputResult Failed(const QString& shown_path, const QString& reason) {
  return {OutputEnd::kFailed, Failure{Action::kSave, shown_path, reason}};
}
OutputResult FailedWithErrno(const QString& shown_path) { return Failed(shown_path, SystemReason(errno)); }

QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return QByteArrayLiteral(".");
  if (slash == 0) return QByteArrayLiteral("/");
  return path.left(slash);
}

// The file being written: closed when it goes, and its temporary name, when it has one, removed
// unless it was given to the target.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!name_.isEmpty()) ::unlink(name_.constData());
  }

  [[nodiscard]] int Descriptor() const { return descriptor_; }
  [[nodiscard]] const QByteArray& Name() const { return name_; }
  void Opened(int descriptor, QByteArray name = {}) {
    descriptor_ = descriptor;
    name_ = std::move(name);
  }
  void Named(QByteArray name) { name_ = std::move(name); }
  // Closes the file, keeping its name; false, with errno set, when the system reports a failure.
  bool Close() {
    const int descriptor = std::exchange(descriptor_, -1);
    return ::close(descriptor) == 0;
  }
  // The name now belongs to the target, or to nothing.
  void Renamed() { name_.clear(); }

 private:
  int descriptor_ = -1;
  QByteArray name_;
};

// Gives the file without a name `descriptor` the name `name`, which must not exist yet. Returns 0,
// or -1 with errno set. /proc names the file for any user; without /proc only a user with the
// right to open any file by its inode can.
int LinkUnnamed(DiskCalls& calls, int descriptor, const QByteArray& name) {
  const std::string proc_name = "/proc/self/fd/" + std::to_string(descriptor);
  if (calls.Link(AT_FDCWD, proc_name.c_str(), name.constData(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return -1;
  return calls.Link(descriptor, "", name.constData(), AT_EMPTY_PATH);
}

// Whether an unnamed file cannot be made in that folder at all, rather than failing for a reason
// that a named file would meet too (a missing or read-only folder, a full disk). Old kernels
// report EISDIR, file systems without the support EOPNOTSUPP.
bool UnnamedFilesUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Gives the named temporary file `temporary` the name `target` only where nothing has that name.
// Returns 0, or -1 with errno set (EEXIST: something has it).
int RenameWithoutReplacing(DiskCalls& calls, const QByteArray& temporary, const QByteArray& target) {
  if (calls.Rename(temporary.constData(), target.constData(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without that rename: a second hard link fails as well where the name is taken.
  if (calls.Link(AT_FDCWD, temporary.constData(), target.constData(), 0) != 0) return -1;
  ::unlink(temporary.constData());
  return 0;
}

// Whether a link to the unnamed file failed with `error` because it cannot be named at all (ENOENT
// while the folder is there: neither /proc nor the right to link by descriptor), so that a file
// named from the start has to be written instead.
bool CannotBeNamed(int error, const QByteArray& target) {
  return error == ENOENT && ::access(FolderOf(target).constData(), F_OK) == 0;
}

enum class Naming { kUnnamedWherePossible, kNamedFromTheStart };

OutputResult Replace(const QByteArray& target, std::optional<mode_t> old_permissions, QByteArrayView bytes,
                     ExistingOutput existing, const OutputFaults& faults, const QString& shown_path, Naming naming) {
  DiskCalls& calls = faults.disk_calls ? *faults.disk_calls : SystemDiskCalls();
  // A file that replaces another is kept private until it has that file's permissions.
  const mode_t creation_mode = old_permissions ? 0600 : 0666;
  TemporaryFile file;
  bool unnamed = naming == Naming::kUnnamedWherePossible && !faults.no_unnamed_files;
  if (unnamed) {
    const int descriptor = ::open(FolderOf(target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, creation_mode);
    if (descriptor >= 0) {
      file.Opened(descriptor);
    } else if (UnnamedFilesUnsupported(errno)) {
      unnamed = false;
    } else {
      return FailedWithErrno(shown_path);
    }
  }
  if (!unnamed) {
    for (int attempt = 0; file.Descriptor() < 0; ++attempt) {
      QByteArray name = TemporaryName(target);
      const int descriptor = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, creation_mode);
      if (descriptor >= 0) {
        file.Opened(descriptor, std::move(name));
      } else if (errno != EEXIST || attempt + 1 == kNameAttempts) {
        return FailedWithErrno(shown_path);
      }
    }
  }
  if (old_permissions && ::fchmod(file.Descriptor(), *old_permissions & 0777) != 0) return FailedWithErrno(shown_path);

  int write_error = 0;
  const auto write = [&](const char* data, qint64 count) -> qint64 {
    ssize_t taken;
    do {
      taken = ::write(file.Descriptor(), data, static_cast<std::size_t>(count));
    } while (taken < 0 && errno == EINTR);
    if (taken < 0) write_error = errno;
    return taken;
  };
  if (auto reason = WriteEveryByte(bytes, faults, write, [&] { return SystemReason(write_error); })) {
    return Failed(shown_path, *reason);
  }
  // The content reaches the disk before any name makes it visible: after a crash the target holds
  // the old file or the whole new one.
  if (calls.FlushData(file.Descriptor()) != 0) return FailedWithErrno(shown_path);
  if (faults.before_replace) faults.before_replace();

  if (unnamed) {
    // Where nothing had the name, the file takes it at once (it is complete on the disk, so closing
    // it afterwards loses nothing); the link fails when something has taken the name since.
    if (!old_permissions || existing == ExistingOutput::kKeep) {
      if (LinkUnnamed(calls, file.Descriptor(), target) == 0) return Written();
      const int error = errno;
      if (error == EEXIST && existing == ExistingOutput::kKeep) return Kept();
      if (CannotBeNamed(error, target)) {
        return Replace(target, old_permissions, bytes, existing, faults, shown_path, Naming::kNamedFromTheStart);
      }
      if (error != EEXIST) return Failed(shown_path, SystemReason(error));
    }
    for (int attempt = 0; file.Name().isEmpty(); ++attempt) {
      QByteArray name = TemporaryName(target);
      if (LinkUnnamed(calls, file.Descriptor(), name) == 0) {
        file.Named(std::move(name));
        continue;
      }
      const int error = errno;
      if (CannotBeNamed(error, target)) {
        return Replace(target, old_permissions, bytes, existing, faults, shown_path, Naming::kNamedFromTheStart);
      }
      if (error != EEXIST || attempt + 1 == kNameAttempts) return Failed(shown_path, SystemReason(error));
    }
  }
  if (!file.Close()) return FailedWithErrno(shown_path);
  if (existing == ExistingOutput::kKeep) {
    if (RenameWithoutReplacing(calls, file.Name(), target) == 0) {
      file.Renamed();
      return Written();
    }
    return errno == EEXIST ? Kept() : FailedWithErrno(shown_path);
  }
  if (calls.Rename(file.Name().constData(), target.constData(), 0) != 0) return FailedWithErrno(shown_path);
  file.Renamed();
  return Written();
}

}  // namespace

OutputResult ReplaceRegularFile(const QByteArray& target, std::optional<mode_t> old_permissions, QByteArrayView bytes,
                                ExistingOutput existing, const OutputFaults& faults, const QString& shown_path) {
  return Replace(target, old_permissions, bytes, existing, faults, shown_path, Naming::kUnnamedWherePossible);
}

}  // namespace skyloom::save
