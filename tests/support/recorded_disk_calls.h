#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <mutex>
#include <optional>

#include "save/disk_calls.h"
#include "save/temporary_names.h"

namespace skyloom::testing {

// The system's disk calls, each also written down as it is made, in order: "flush", "link NAME",
// "rename FROM to TO" ("rename without replacing" with RENAME_NOREPLACE), "sync FOLDER". Files
// are named by their file names alone, a temporary's as "<temporary>"; folders by their paths.
// A call given an error number fails with it instead of being made.
class RecordedDiskCalls final : public save::DiskCalls {
 public:
  int FlushData(int descriptor) override {
    if (Record("flush", flush_error)) return -1;
    return save::SystemDiskCalls().FlushData(descriptor);
  }
  int Link(int from_folder, const char* from, const char* to, int flags) override {
    if (Record("link " + Shown(to), std::nullopt)) return -1;
    return save::SystemDiskCalls().Link(from_folder, from, to, flags);
  }
  int Rename(const char* from, const char* to, unsigned flags) override {
    const QString call = flags == 0 ? QStringLiteral("rename ") : QStringLiteral("rename without replacing ");
    if (Record(call + Shown(from) + " to " + Shown(to), std::nullopt)) return -1;
    return save::SystemDiskCalls().Rename(from, to, flags);
  }
  int SyncFolder(const char* folder) override {
    if (Record("sync " + QString::fromLocal8Bit(folder), sync_error)) return -1;
    return save::SystemDiskCalls().SyncFolder(folder);
  }

  [[nodiscard]] QStringList Calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
  }

  std::optional<int> flush_error;
  std::optional<int> sync_error;

 private:
  static QString Shown(const char* path) {
    const QByteArray name = QByteArray(path).mid(QByteArray(path).lastIndexOf('/') + 1);
    return save::ReadTemporaryName(name) ? QStringLiteral("<temporary>") : QString::fromLocal8Bit(name);
  }
  // Writes `call` down; true when it is to fail with `error`, which errno then holds.
  bool Record(const QString& call, std::optional<int> error) {
    const std::lock_guard lock(mutex_);
    calls_.append(call);
    if (!error) return false;
    errno = *error;
    return true;
  }

  mutable std::mutex mutex_;
  QStringList calls_;
};

}  // namespace skyloom::testing
