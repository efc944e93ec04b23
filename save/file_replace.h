#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

#include <optional>

#include "save/output_file.h"

namespace skyloom::save {

enum class ExistingOutput { kReplace, kKeep };

// Gives the regular file `target` (a path in the system's encoding, its symbolic links already
// followed) the whole of `bytes` as its content, or makes it where nothing is yet. The bytes go to
// a temporary file in the target's folder: one without a name where the file system can make it,
// else one under a name of the program's own. Only once every byte is written and flushed to the
// disk does it take the target's name, in one step, so the target is never seen half written.
// `old_permissions` are those of the file being replaced, or none when nothing was there. A
// failure removes the temporary file and is reported for `shown_path`.
[[nodiscard]] OutputResult ReplaceRegularFile(const QByteArray& target, std::optional<mode_t> old_permissions,
                                              QByteArrayView bytes, ExistingOutput existing,
                                              const OutputFaults& faults, const QString& shown_path);

}  // namespace skyloom::save
