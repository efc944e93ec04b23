#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "save/failure.h"
#include "save/output_file.h"

namespace skyloom::save {

// Writes all of `bytes` through `write(data, count)`, which returns how many bytes it took, or a
// negative count when it failed, `why()` then giving the reason. Returns that reason, or nothing
// when every byte was taken. A write that takes fewer bytes than it was given, as one does when
// the disk fills up, is repeated for the rest: the repeat is where the system says why.
template <typename Write, typename Why>
std::optional<QString> WriteEveryByte(QByteArrayView bytes, const OutputFaults& faults, Write write, Why why) {
  qint64 written = 0;
  bool last_was_short = false;
  while (written < bytes.size()) {
    qint64 asked = bytes.size() - written;
    if (faults.room) {
      asked = std::min(asked, std::max<qint64>(*faults.room - written, 0));
      if (asked == 0) return SystemReason(ENOSPC);
    }
    const qint64 taken = write(bytes.data() + written, asked);
    if (taken < 0) return why();
    if (taken == 0 && last_was_short) {
      return QStringLiteral("Only %1 of %2 bytes could be written").arg(written).arg(bytes.size());
    }
    last_was_short = taken < bytes.size() - written;
    written += taken;
  }
  return std::nullopt;
}

}  // namespace skyloom::save
