#include "cli/convert_plan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "cli/shard.h"
#include "picture/format_table.h"
#include "save/failure.h"

namespace skyloom::cli {
namespace {

// `name` in `folder` without a leading "./" when the folder is the current one as written.
QString Join(const QString& folder, const QString& name) {
  if (folder.isEmpty() || folder == QLatin1String(".")) return name;
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Why the folder `path` cannot be listed, in the system's words, or nothing when it can.
std::optional<QString> CannotList(const QString& path) {
  DIR* folder = ::opendir(QFile::encodeName(path).constData());
  if (folder == nullptr) return save::SystemReason(errno);
  ::closedir(folder);
  return std::nullopt;
}

// `path` made absolute against `current` and cleaned, as QFileInfo::absoluteFilePath does, without
// asking the system for the current folder anew for each of a long list's paths.
QString Key(const QString& current, const QString& path) {
  return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : current + u'/' + path);
}

enum class Origin { kArgument, kList };

struct Named {
  QString path;
  Origin origin;
};

// The folders a listed path keeps under -d: `folder`, the folder it names or its picture is in,
// cleaned; none when that is the current folder, lies above it or is absolute.
QString KeptFolders(const QString& listed, const QString& folder) {
  if (QDir::isAbsolutePath(listed)) return {};
  const QString clean = QDir::cleanPath(folder);
  if (clean == QLatin1String(".") || clean == QLatin1String("..") || clean.startsWith(QLatin1String("../"))) return {};
  return clean;
}

QString OutputBeside(const QString& picture) {
  const QFileInfo info(picture);
  // QFileInfo::path() is "." for a bare name; keep the name bare then.
  const bool bare = !picture.contains(QLatin1Char('/'));
  return bare ? BackgroundName(picture) : Join(info.path(), BackgroundName(picture));
}

}  // namespace

QString BackgroundName(const QString& picture) {
  const QFileInfo info(picture);
  const QString base = info.completeBaseName();
  // A name such as ".jpg" has nothing before its last dot; the whole name is used then, giving
  // ".jpg.BTG".
  return (base.isEmpty() ? info.fileName() : base) + QStringLiteral(".BTG");
}

ConvertPlan PlanConversions(const ConvertOptions& options, const QStringList& listed) {
  ConvertPlan plan;
  const bool into_folder = !options.folder.isEmpty();
  const auto mine = [&options](const QString& key) { return !options.shard || InShard(key, *options.shard); };
  const auto fail = [&](const QString& path, const QString& reason) {
    if (mine(QDir::cleanPath(path))) plan.failures.push_back({path, reason});
  };
  // `under` is the output's path under -d: where it goes with -d, and its share key.
  std::vector<ConvertJob> candidates;
  const auto add = [&](const QString& picture, const QString& under) {
    QString output = options.output;
    if (output.isEmpty()) output = into_folder ? Join(options.folder, under) : OutputBeside(picture);
    const QString key = into_folder ? under : QDir::cleanPath(output);
    if (mine(key)) candidates.push_back({picture, output});
  };

  std::vector<Named> named;
  named.reserve(static_cast<std::size_t>(options.pictures.size() + listed.size()));
  for (const QString& argument : options.pictures) named.push_back({argument, Origin::kArgument});
  for (const QString& name : listed) {
    // In a list "-" is a file of that name, not standard input.
    named.push_back({name == QLatin1String(kStandardStream) ? QStringLiteral("./-") : name, Origin::kList});
  }

  for (const auto& [argument, origin] : named) {
    if (argument == QLatin1String(kStandardStream)) {
      candidates.push_back({argument, options.output});
      continue;
    }
    const QFileInfo info(argument);
    if (!info.isDir()) {
      add(argument, Join(origin == Origin::kList ? KeptFolders(argument, info.path()) : QString(),
                         BackgroundName(argument)));
      continue;
    }
    if (!options.output.isEmpty()) {
      plan.usage_error = QStringLiteral("-o names the output of one picture, but %1 is a folder; use -d").arg(argument);
      return plan;
    }
    if (auto reason = CannotList(argument)) {
      fail(argument, *reason);
      continue;
    }
    QStringList found;
    QStringList others;
    bool unlisted_folder = false;
    QDirIterator walk(argument, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
      const QString path = walk.next();
      if (walk.fileInfo().isDir()) {
        // The walk passes over a folder it cannot list without a word; the user hears why.
        if (auto reason = CannotList(path)) {
          fail(path, *reason);
          unlisted_folder = true;
        }
        continue;
      }
      (picture::IsPictureSuffix(walk.fileInfo().suffix().toLower()) ? found : others).append(path);
    }
    std::sort(others.begin(), others.end());
    for (const QString& path : others) {
      if (mine(QDir::cleanPath(path))) plan.left_out.append(path);
    }
    if (found.isEmpty()) {
      if (!unlisted_folder) fail(argument, QStringLiteral("The folder holds no pictures"));
      continue;
    }
    std::sort(found.begin(), found.end());
    const QString kept = origin == Origin::kList ? KeptFolders(argument, argument) : QString();
    const QDir root(info.absoluteFilePath());
    for (const QString& path : found) {
      const QString relative_folder = QFileInfo(root.relativeFilePath(QFileInfo(path).absoluteFilePath())).path();
      add(path, Join(Join(kept, relative_folder), BackgroundName(path)));
    }
  }

  // One job per picture, and none for pictures that would overwrite each other's output.
  const QString current = QDir::currentPath();
  QSet<QString> pictures_seen;
  QHash<QString, std::vector<std::size_t>> by_output;
  std::vector<ConvertJob> unique;
  for (ConvertJob& job : candidates) {
    const bool standard = job.picture == QLatin1String(kStandardStream);
    if (!standard) {
      const QString key = Key(current, job.picture);
      if (pictures_seen.contains(key)) continue;
      pictures_seen.insert(key);
    }
    if (job.output != QLatin1String(kStandardStream)) by_output[Key(current, job.output)].push_back(unique.size());
    unique.push_back(std::move(job));
  }
  for (std::size_t k = 0; k < unique.size(); ++k) {
    ConvertJob& job = unique[k];
    const auto sharing = job.output == QLatin1String(kStandardStream) ? by_output.constEnd()
                                                                      : by_output.constFind(Key(current, job.output));
    if (sharing == by_output.constEnd() || sharing->size() < 2) {
      plan.jobs.push_back(std::move(job));
      continue;
    }
    const std::size_t other = k == sharing->front() ? (*sharing)[1] : sharing->front();
    plan.failures.push_back({job.picture, QStringLiteral("Not converted: its output %1 would also be the output of %2")
                                              .arg(job.output, unique[other].picture)});
  }

  const bool traced = !options.sampling_trace_path.isEmpty() || !options.file_trace_path.isEmpty();
  if (traced && plan.jobs.size() + plan.failures.size() != 1) {
    plan.usage_error = QStringLiteral("--trace-samples and --trace-file are for one picture, but %1 are found")
                           .arg(plan.jobs.size() + plan.failures.size());
  }
  return plan;
}

}  // namespace skyloom::cli
