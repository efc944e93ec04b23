#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

#include "save/failure.h"

namespace skyloom::save {

class DiskCalls;
class OutputFolders;
class ProcessTable;

// What a test can make an output's device do; the program passes none of it.
struct OutputFaults {
  // The device takes this many bytes and is then full, as a disk that fills up: the write that
  // needs more comes back short, and the next one fails with the system's reason for a full disk.
  std::optional<qint64> room;
  // Runs once the whole content is written and on the disk, just before it takes the target's name.
  std::function<void()> before_replace;
  // The file system cannot make a file without a name, as some cannot: the temporary file is
  // named from the start.
  bool no_unnamed_files = false;
  // The calls that flush, name and sync, and the table of live processes, in place of the
  // system's: one that records the calls, or makes one fail, or a table of made-up processes.
  DiskCalls* disk_calls = nullptr;
  const ProcessTable* processes = nullptr;
};

// How a write of an output ended.
enum class OutputEnd {
  kWritten,
  kKeptExisting,  // only WriteNewOutputFile: the output was there, and is left as it was
  kFailed,
};

struct OutputResult {
  OutputEnd end = OutputEnd::kWritten;
  std::optional<Failure> failure;  // with kFailed
};

// Writes `bytes` as the whole content of the output `path`, the one way every output of the
// program is written. Symbolic links are followed to their target.
// - A regular file, or a name where nothing is yet: the bytes go to a temporary file in the
//   target's folder, written, checked and flushed to the disk before it takes the target's name,
//   so the target is always either the old file or the whole new one. A failure leaves the target
//   as it was and no temporary file behind. A target with other hard links is replaced by a new
//   file: the other names keep the old content. A replaced file's permissions are kept.
// - An existing device, FIFO or socket (/dev/null, a named pipe): written in place, as any program
//   writes to it, and never replaced by a regular file. Opening a FIFO waits for its reader.
// Every write is checked to have taken every byte; a short count is written again, so that a full
// disk is reported with the system's reason, and a failure cancels the write.
// Temporary files that earlier writes of the same target left when they were killed are removed
// first (see OutputFolders). Once the target has its new name, its folder is synced, so that the
// name survives a power cut: before the write returns, or with `folders` when the caller syncs them.
// Returns the failure (Action::kSave, `path`, the reason; Action::kSyncFolder when the output is in
// place but its folder could not be synced), or nothing when the output is written.
[[nodiscard]] std::optional<Failure> WriteOutputFile(const QString& path, QByteArrayView bytes,
                                                     const OutputFaults& faults = {},
                                                     OutputFolders* folders = nullptr);

// As WriteOutputFile, except that an output which exists is kept as it is: one that is there
// before, and one that appears while the new content is written (the new file takes the name only
// where nothing has it, in one step), so two writers never replace each other's file.
[[nodiscard]] OutputResult WriteNewOutputFile(const QString& path, QByteArrayView bytes,
                                              const OutputFaults& faults = {}, OutputFolders* folders = nullptr);

// Makes `folder` and its missing parents, for outputs to go into, and syncs the folder each new
// one is in. Returns the failure (Action::kMakeFolder, `folder`, the system's reason; or
// Action::kSyncFolder), or nothing when the folder is there.
[[nodiscard]] std::optional<Failure> MakeFolder(const QString& folder, const OutputFaults& faults = {});

}  // namespace skyloom::save
