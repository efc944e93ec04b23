/*
 * Clears stale temporaries out of an output's folder before a write and syncs the folder after it.
 * ClearLeftovers lists a folder on first use and serves later targets there from that listing;
 * NameGiven collects folders and SyncAll drains them. The mutex guards both collections: the
 * listing is made under it, while removals and syncs run after it is released.
 */
#include "save/output_folders.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "save/disk_calls.h"
#include "save/process_table.h"
#include "save/temporary_names.h"

namespace skyloom::save {
namespace {

// "out.BTG" gives ".", "/out.BTG" gives "/", and "/a/out.BTG" gives "/a".
QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return QByteArrayLiteral(".");
  if (slash == 0) return QByteArrayLiteral("/");
  return path.left(slash);
}

// The names in `folder` that have the form of a temporary's, by stem. A folder that cannot be
// listed holds none that could be removed.
QHash<QByteArray, QList<QByteArray>> TemporariesIn(const QByteArray& folder) {
  QHash<QByteArray, QList<QByteArray>> found;
  DIR* listing = ::opendir(folder.constData());
  if (listing == nullptr) return found;
  while (const dirent* entry = ::readdir(listing)) {
    const QByteArrayView name(entry->d_name);
    if (auto parts = ReadTemporaryName(name)) found[parts->stem].append(name.toByteArray());
  }
  ::closedir(listing);
  return found;
}

}  // namespace

OutputFolders::OutputFolders(const OutputFaults& faults)
    : calls_(faults.disk_calls ? *faults.disk_calls : SystemDiskCalls()),
      processes_(faults.processes ? *faults.processes : SystemProcesses()) {}

void OutputFolders::ClearLeftovers(const QByteArray& target) {
  const QByteArray folder = FolderOf(target);
  const QByteArray stem = TemporaryStem(QByteArrayView(target).sliced(target.lastIndexOf('/') + 1));
  QList<QByteArray> names;
  {
    const std::lock_guard lock(mutex_);
    auto listed = temporaries_.find(folder);
    if (listed == temporaries_.end()) listed = temporaries_.emplace(folder, TemporariesIn(folder)).first;
    // take() also drops the stem from the listing, so two threads never work on the same names,
    // and a second write of the target finds nothing to remove.
    names = listed->second.take(stem);
  }
  // Both the check and the removal go through this descriptor, so they stay in one folder even if
  // its path is renamed meanwhile.
  const int folder_descriptor = names.isEmpty() ? -1 : ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_descriptor < 0) return;
  for (const QByteArray& name : names) {
    // The process is asked about last, just before the removal: one alive then is writing still.
    struct stat status {};
    if (::fstatat(folder_descriptor, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // The parts can be read without a test: TemporariesIn kept only names that ReadTemporaryName
    // accepts.
    if (!S_ISREG(status.st_mode) || processes_.Lives(ReadTemporaryName(name)->process)) continue;
    ::unlinkat(folder_descriptor, name.constData(), 0);
  }
  ::close(folder_descriptor);
}

void OutputFolders::NameGiven(const QByteArray& target) {
  const std::lock_guard lock(mutex_);
  unsynced_.insert(FolderOf(target));
}

std::vector<Failure> OutputFolders::SyncAll() {
  std::set<QByteArray> folders;
  {
    const std::lock_guard lock(mutex_);
    // Names given while the syncs run land in the emptied set and wait for the next call.
    folders.swap(unsynced_);
  }
  std::vector<Failure> failures;
  for (const QByteArray& folder : folders) {
    if (calls_.SyncFolder(folder.constData()) == 0) continue;
    // Copied at once, since the Qt calls below may change errno.
    const int error = errno;
    failures.push_back({Action::kSyncFolder, QDir(QFile::decodeName(folder)).absolutePath(), SystemReason(error)});
  }
  return failures;
}

}  // namespace skyloom::save
