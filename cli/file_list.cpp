#include "cli/file_list.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace skyloom::cli {

QStringList SplitFileList(QByteArrayView text, ListSeparator separator) {
  const char end = separator == ListSeparator::kNul ? '\0' : '\n';
  QStringList names;
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype stop = text.indexOf(end, start);
    if (stop < 0) stop = text.size();
    if (stop > start) names.append(QFile::decodeName(text.sliced(start, stop - start).toByteArray()));
    start = stop + 1;
  }
  return names;
}

std::variant<QStringList, save::Failure> ReadFileList(const QString& path, ListSeparator separator) {
  const bool standard = path == QLatin1String(kStandardStream);
  QFile list(standard ? QString() : path);
  const bool opened = standard ? list.open(stdin, QIODevice::ReadOnly) : list.open(QIODevice::ReadOnly);
  const auto failed = [&] { return save::Failure{save::Action::kRead, ShownPath(path), list.errorString()}; };
  if (!opened) {
    // Qt refuses a folder with a sentence of its own; the system's is the one users know.
    if (!standard && QFileInfo(path).isDir()) {
      return save::Failure{save::Action::kRead, path, save::SystemReason(EISDIR)};
    }
    return failed();
  }
  const QByteArray text = list.readAll();
  // readAll gives what it read before an error; only the error tells that the list is cut short.
  if (list.error() != QFileDevice::NoError) return failed();
  return SplitFileList(text, separator);
}

}  // namespace skyloom::cli
