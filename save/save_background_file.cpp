#include "save/save_background_file.h"

#include <QIODevice>
#include <QSaveFile>

#include <cstddef>
#include <string>
#include <string_view>

#include "save/save_file_sink.h"
#include "btg/writer.h"

namespace skyloom::save {
namespace {

// The lines of one save, held back until the file is in place, as the text of the lines.
class PendingTrace final : public trace::TraceSink {
 public:
  void AppendLine(std::string_view line) override {
    text_.append(line);
    text_.push_back('\n');
  }
  void AppendLines(std::string_view lines) override {
    text_.append(lines);
    if (!lines.empty() && lines.back() != '\n') text_.push_back('\n');
  }

  void AppendTo(trace::TraceSink& trace) const { trace.AppendLines(text_); }

 private:
  std::string text_;
};

SaveResult Failure(SaveStatus status, const QString& path, const QString& reason) {
  return SaveResult{.status = status,
                    .path = path,
                    .reason = reason,
                    .message = QStringLiteral("Cannot save %1: %2").arg(path, reason)};
}

}  // namespace

SaveResult SaveBackgroundFile(const mesh::MeshStore& store, const QString& path, trace::TraceSink& file_trace) {
  return SaveBackgroundFile(store, path, file_trace, std::nullopt);
}

SaveResult SaveBackgroundFile(const mesh::MeshStore& store, const QString& path, trace::TraceSink& file_trace,
                              std::optional<qint64> free_bytes) {
  if (path.isEmpty()) return Failure(SaveStatus::kCannotOpen, path, QStringLiteral("no file name was given"));
  // Never fall back to writing the target in place: a failure would leave it half overwritten.
  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) return Failure(SaveStatus::kCannotOpen, path, file.errorString());

  SaveFileSink sink(file, free_bytes);
  PendingTrace save_trace;
  if (!btg::WriteBackground(store, sink, save_trace).Complete()) {
    // The sink has cancelled the save already; QSaveFile removes its temporary file on destruction.
    return Failure(SaveStatus::kCannotWrite, path, sink.FailureReason());
  }
  if (!file.commit()) return Failure(SaveStatus::kCannotCommit, path, file.errorString());

  save_trace.AppendTo(file_trace);
  return SaveResult{.status = SaveStatus::kSaved, .path = path, .reason = {}, .message = {}};
}

}  // namespace skyloom::save
