#pragma once

#include <QString>

#include <optional>

#include "mesh/mesh_store.h"
#include "save/failure.h"
#include "save/output_file.h"
#include "trace/trace_sink.h"

namespace skyloom::save {

// Saves the mesh of `store` as a background file at `path`, used exactly as given (no extension
// is added), through WriteOutputFile: a file is replaced only by the complete new one, a device or
// FIFO is written in place; the file's folder is synced before it returns, or left to `folders`.
// The save's trace lines reach `file_trace` only when it succeeded.
// Returns the failure (Action::kSave, `path`, the reason, or Action::kSyncFolder), or nothing when
// saved.
[[nodiscard]] std::optional<Failure> SaveBackgroundFile(const mesh::MeshStore& store, const QString& path,
                                                        trace::TraceSink& file_trace,
                                                        const OutputFaults& faults = {},
                                                        OutputFolders* folders = nullptr);

// As SaveBackgroundFile, except that an output which exists, or appears while the file is written,
// is kept as it is (see WriteNewOutputFile); its trace lines then reach `file_trace` neither.
[[nodiscard]] OutputResult SaveNewBackgroundFile(const mesh::MeshStore& store, const QString& path,
                                                 trace::TraceSink& file_trace, const OutputFaults& faults = {},
                                                 OutputFolders* folders = nullptr);

}  // namespace skyloom::save
