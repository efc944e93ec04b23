#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <sys/types.h>

#include <optional>

namespace skyloom::save {

// "<target>.<process>-<count>.tmp", beside `target` (a path in the system's encoding): the name
// of a file that is to become `target` once it is whole. The process id and a count of the
// process's own keep the names of all writers apart; the target's file name is shortened to its
// first 200 bytes, so the name stays within the system's limit of 255.
[[nodiscard]] QByteArray TemporaryName(const QByteArray& target);

// What a name TemporaryName gives is made of.
struct TemporaryNameParts {
  QByteArray stem;  // the target's file name, shortened as in the temporary name
  pid_t process;    // the process that made it
};

// The parts of `file_name` (a name in a folder, without the folder), when it is exactly of the
// form TemporaryName gives: a stem, a process id above 0 and a count, both decimal and without
// leading zeros. Nothing for every other name.
[[nodiscard]] std::optional<TemporaryNameParts> ReadTemporaryName(QByteArrayView file_name);

// The stem the temporary files of a target with the file name `file_name` have.
[[nodiscard]] QByteArray TemporaryStem(QByteArrayView file_name);

}  // namespace skyloom::save
