#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "save/failure.h"
#include "save/output_file.h"

namespace skyloom::save {

class DiskCalls;
class ProcessTable;

// The folders outputs are written into, and what a write of a regular file leaves to be done in
// them: before it, the removal of the temporary files that writes of the same output left when
// they were killed; after it, a sync of the folder, without which a power cut can take the
// output's new name back. A write given none has one of its own, synced before it returns; a
// batch gives all its writes one, so that each folder is listed once and synced once, at the end.
// Safe to share between threads.
class OutputFolders {
 public:
  // `faults` may give the disk calls and the process table; the program passes none.
  explicit OutputFolders(const OutputFaults& faults = {});
  OutputFolders(const OutputFolders&) = delete;
  OutputFolders& operator=(const OutputFolders&) = delete;

  // Before `target` (a path in the system's encoding, its links followed) is written: removes the
  // regular files of its folder named as TemporaryName names the temporaries of `target` whose
  // processes no longer live. Nothing else is touched; a file that cannot be removed stays.
  void ClearLeftovers(const QByteArray& target);

  // `target` has taken its name: its folder is to be synced.
  void NameGiven(const QByteArray& target);

  // Syncs each folder that a name was given in since the last call, once, in the order of their
  // paths. Returns a failure (Action::kSyncFolder, the folder's absolute path, the system's
  // reason) for each folder that could not be synced.
  [[nodiscard]] std::vector<Failure> SyncAll();

 private:
  DiskCalls& calls_;
  const ProcessTable& processes_;
  std::mutex mutex_;
  // For each folder listed so far, the names in it that have the form of a temporary's, by stem;
  // a stem's names go once its target is written.
  std::map<QByteArray, QHash<QByteArray, QList<QByteArray>>> temporaries_;
  std::set<QByteArray> unsynced_;
};

}  // namespace skyloom::save
