#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <variant>

#include "cli/options.h"
#include "save/failure.h"

namespace skyloom::cli {

// The names in the text of a --files-from list, in their order: each ended by a line end, or with
// ListSeparator::kNul by a NUL byte (as find -print0 writes them), the last one also by the end of
// the text. Names are taken byte for byte (spaces, tabs and, with NUL, line ends belong to them),
// turned into paths as the system's file names are; empty names are left out.
[[nodiscard]] QStringList SplitFileList(QByteArrayView text, ListSeparator separator);

// Reads the list at `path` ("-" for standard input) whole and splits it. Returns the names, or the
// failure (Action::kRead, the path as shown, the system's reason) when it cannot be read.
[[nodiscard]] std::variant<QStringList, save::Failure> ReadFileList(const QString& path, ListSeparator separator);

}  // namespace skyloom::cli
