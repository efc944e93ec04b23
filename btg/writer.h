#pragma once

#include <cstdint>

#include "btg/byte_sink.h"
#include "mesh/mesh_store.h"
#include "trace/trace_sink.h"

namespace skyloom::btg {

enum class WriteStatus { kComplete, kSinkFailed };

struct [[nodiscard]] WriteResult {
  WriteStatus status = WriteStatus::kComplete;
  // For kSinkFailed, the offset the failed seek or write was aimed at; the sink holds the reason.
  std::int64_t failed_offset = -1;

  [[nodiscard]] bool Complete() const { return status == WriteStatus::kComplete; }
};

// Writes the mesh of `store` (rows 0 to VertexCount - 1 and 0 to PolygonCount - 1) to `sink` as
// a background file, appending the account of every record to `file_trace`:
//   the header at offset 0, then its 12 lines; a seek to offset 88 (offsets 64 to 87 are left
//   as they are); each vertex record, then its 8 lines; each polygon record, then its 4 lines;
//   the "SEEK:" line with the position counted from 1; the trailer 4 bytes back, then its 10
//   lines. That is 23 + 8 V + 4 P lines and, on a new sink, 140 + 40 V + 16 P bytes.
// Stops at the first seek or write the sink fails; lines of records already written stay in
// `file_trace`, so a caller that must not trace a failed save collects them apart.
// Precondition: both counts in 0 to 100001, the rows of the tables.
WriteResult WriteBackground(const mesh::MeshStore& store, ByteSink& sink, trace::TraceSink& file_trace);

}  // namespace skyloom::btg
