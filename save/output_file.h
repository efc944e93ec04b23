#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

#include "save/failure.h"

namespace skyloom::save {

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
// Returns the failure (Action::kSave, `path`, the reason), or nothing when the output is written.
[[nodiscard]] std::optional<Failure> WriteOutputFile(const QString& path, QByteArrayView bytes,
                                                     const OutputFaults& faults = {});

// As WriteOutputFile, except that an output which exists is kept as it is: one that is there
// before, and one that appears while the new content is written (the new file takes the name only
// where nothing has it, in one step), so two writers never replace each other's file.
[[nodiscard]] OutputResult WriteNewOutputFile(const QString& path, QByteArrayView bytes,
                                              const OutputFaults& faults = {});

// Makes `folder` and its missing parents, for outputs to go into. Returns the failure
// (Action::kMakeFolder, `folder`, the system's reason), or nothing when the folder is there.
[[nodiscard]] std::optional<Failure> MakeFolder(const QString& folder);

}  // namespace skyloom::save
