#include "cli/output_safety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <utility>
#include <vector>

#include "cli/terminal.h"

namespace skyloom::cli {
namespace {

// A file named on the command line, and what it is on the disk when it exists.
struct NamedFile {
  QString name;          // as shown in messages
  // Empty for standard input, which has no path.
  QString clean_path;    // absolute, without "." and ".."
  bool exists = false;   // when false, only the path tells files apart
  // An inode number is unique only within its device, so the two are compared together. They mean
  // something only when `exists` is true.
  dev_t device = 0;
  ino_t inode = 0;
};

// Takes "-" as standard input, so callers must leave out a "-" that means standard output.
NamedFile Named(const QString& path) {
  NamedFile file{ShownPath(path), {}, false, 0, 0};
  struct stat status {};
  if (path == QLatin1String(kStandardStream)) {
    // Standard input redirected from a file is that file.
    if (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
      file.exists = true;
      file.device = status.st_dev;
      file.inode = status.st_ino;
    }
    // For a pipe or a terminal the record has neither path nor inode, and so matches nothing.
    return file;
  }
  // Makes different spellings comparable even for a file not yet there: in /home/a, "x/../b.BTG"
  // becomes "/home/a/b.BTG".
  file.clean_path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  // Links are followed: writing through a link writes its target.
  if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
    file.exists = true;
    file.device = status.st_dev;
    file.inode = status.st_ino;
  }
  return file;
}

bool SameFile(const NamedFile& a, const NamedFile& b) {
  // Without the test for empty, two records of standard input would count as equal by path alone.
  if (!a.clean_path.isEmpty() && a.clean_path == b.clean_path) return true;
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

}  // namespace

std::optional<QString> OutputOverAnInput(const ConvertPlan& plan, const ConvertOptions& options) {
  // A long list's pictures are looked up by path and by file rather than compared pair by pair.
  std::vector<NamedFile> pictures;
  QHash<QString, std::size_t> picture_by_path;
  std::map<std::pair<dev_t, ino_t>, std::size_t> picture_by_file;
  const auto picture_at = [&](const NamedFile& file) -> const NamedFile* {
    if (const auto found = picture_by_path.constFind(file.clean_path);
        !file.clean_path.isEmpty() && found != picture_by_path.constEnd()) {
      return &pictures[*found];
    }
    if (!file.exists) return nullptr;
    const auto found = picture_by_file.find({file.device, file.inode});
    return found == picture_by_file.end() ? nullptr : &pictures[found->second];
  };
  pictures.reserve(plan.jobs.size());
  for (const ConvertJob& job : plan.jobs) {
    pictures.push_back(Named(job.picture));
    const NamedFile& picture = pictures.back();
    // The first of a path or file named twice is the one messages name.
    if (!picture.clean_path.isEmpty() && !picture_by_path.contains(picture.clean_path)) {
      picture_by_path.insert(picture.clean_path, pictures.size() - 1);
    }
    if (picture.exists) picture_by_file.emplace(std::pair{picture.device, picture.inode}, pictures.size() - 1);
  }
  std::vector<NamedFile> outputs;
  for (const ConvertJob& job : plan.jobs) {
    if (job.output == QLatin1String(kStandardStream)) continue;
    outputs.push_back(Named(job.output));
    if (const NamedFile* picture = picture_at(outputs.back())) {
      return QStringLiteral("%1 would be written over the picture %2; nothing was converted")
          .arg(outputs.back().name, picture->name);
    }
  }

  std::vector<std::pair<QString, NamedFile>> traces;
  for (const auto& [option, path] : {std::pair{QStringLiteral("--trace-samples"), options.sampling_trace_path},
                                     std::pair{QStringLiteral("--trace-file"), options.file_trace_path},
                                     std::pair{QStringLiteral("--report"), options.report_path}}) {
    if (path.isEmpty() || path == QLatin1String(kStandardStream)) continue;
    const NamedFile trace = Named(path);
    if (const NamedFile* picture = picture_at(trace)) {
      return QStringLiteral("%1 would be written over the picture %2; nothing was converted")
          .arg(option, picture->name);
    }
    for (const NamedFile& output : outputs) {
      if (SameFile(trace, output)) {
        return QStringLiteral("%1 names the output %2 too; nothing was converted").arg(option, output.name);
      }
    }
    for (const auto& [other_option, other] : traces) {
      if (SameFile(trace, other)) {
        return QStringLiteral("%1 and %2 name the same file %3; nothing was converted")
            .arg(other_option, option, trace.name);
      }
    }
    traces.emplace_back(option, trace);
  }
  return std::nullopt;
}

// Looks only at what standard output is, not at whether an output goes there; that is for the
// caller to know.
std::optional<QString> BinaryOutputToATerminal() {
  if (!StandardOutputIsTerminal()) return std::nullopt;
  return QStringLiteral("Refusing to write a binary file to a terminal; redirect standard output or name a file");
}

}  // namespace skyloom::cli
