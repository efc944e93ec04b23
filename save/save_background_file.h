#pragma once

#include <QString>

#include <optional>

#include "mesh/mesh_store.h"
#include "trace/trace_sink.h"

namespace skyloom::save {

enum class SaveStatus {
  kSaved,
  kCannotOpen,    // the temporary file beside the target could not be created
  kCannotWrite,   // a seek or write failed, the disk filled up, ...
  kCannotCommit,  // the last flush or the replacing rename failed
};

struct [[nodiscard]] SaveResult {
  SaveStatus status = SaveStatus::kSaved;
  QString path;
  // The system's reason; empty when saved.
  QString reason;
  // "Cannot save <path>: <reason>"; empty when saved.
  QString message;

  [[nodiscard]] bool Saved() const { return status == SaveStatus::kSaved; }
};

// Saves the mesh of `store` as a background file at `path`, used exactly as given (no extension
// is added). The file is written beside the target and replaces it only once complete, so it is
// always exactly the new content; a failed save leaves any file at `path` as it was and no
// temporary file behind. The save's trace lines reach `file_trace` only when it succeeded.
SaveResult SaveBackgroundFile(const mesh::MeshStore& store, const QString& path, trace::TraceSink& file_trace);

// As above on a device with only `free_bytes` of room, so that tests can fill the disk.
SaveResult SaveBackgroundFile(const mesh::MeshStore& store, const QString& path, trace::TraceSink& file_trace,
                              std::optional<qint64> free_bytes);

}  // namespace skyloom::save
