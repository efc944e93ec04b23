#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "btg/byte_source.h"
#include "btg/records.h"
#include "mesh/mesh_store.h"

namespace skyloom::btg {

// A file never holds more records of either kind than the mesh store's tables have rows, so no
// file that can be read back is longer than kLongestFile (5 600 196 bytes).
inline constexpr std::int32_t kMostRecords = mesh::RowTable<mesh::VertexRow>::kRowCount;
inline constexpr std::int64_t kLongestFile = FileLength(kMostRecords, kMostRecords);

// A background file as read back, every field as the file holds it.
struct BackgroundFile {
  std::int64_t length = 0;
  BtgHeader header;
  std::vector<BtgVertex> vertices;
  std::vector<BtgPolygon> polygons;
  BtgTrailer trailer;

  [[nodiscard]] std::int32_t VertexCount() const { return header.Vertices; }
  [[nodiscard]] std::int32_t PolygonCount() const { return header.Polygons; }
};

enum class ProblemKind {
  kCannotRead,  // the source failed; the source holds the reason
  kLayout,      // the records cannot be placed or used: the file is too short or too long for its
                // counts, a count is impossible, or a polygon corner is not a vertex of the file
  kValue,       // every record is in place, but a field holds a value that Skyloom never writes
};

struct FileProblem {
  ProblemKind kind = ProblemKind::kLayout;
  std::int64_t offset = 0;  // of the first bad byte, from 0
  std::string field;        // the field holding that byte, as FieldName names it
  std::string reason;       // one phrase in lower case, without a final full stop
};

struct [[nodiscard]] ReadResult {
  std::optional<BackgroundFile> file;   // when the layout is sound, also with a value problem
  std::optional<FileProblem> problem;   // the first problem found; none for a valid file

  [[nodiscard]] bool Valid() const { return file.has_value() && !problem.has_value(); }
};

// Reads the background file in `source`, which may hold anything, and checks it:
//   1. layout: at least the 64 header bytes; Vertices and Polygons each in 0 to 100001; the
//      length exactly 140 + 40 V + 16 P (reckoned in 64 bits); every polygon corner a vertex
//      number below V. The records are read only once the length has been checked against the
//      counts, so nothing larger than kLongestFile is ever allocated.
//   2. values, in the order of their offsets, each against what Skyloom writes there (the field
//      table of btg/field_table.h): the header's fixed fields and Zoom, every byte no field covers
//      zero, X and Y whole numbers in a Long's range, R, G, B, AL and BR in 0 to 255, the
//      trailer's fixed values.
// The problem reported is the first layout problem if there is one, otherwise the value problem
// at the lowest offset. A file without problems is exactly what the writer writes for the mesh
// that RebuildMesh makes of it.
ReadResult ReadBackground(ByteSource& source);

// The field that holds the byte at `offset` in a file of `vertices` and `polygons` records, for
// example "Polygons", "header Long at 28", "X of vertex 5", "V1 of polygon 7", "LightX",
// "unassigned bytes 64 to 87", or "bytes after the trailer" past the end. Where the trailer
// starts over the zero tail of the last record, the trailer names the bytes.
[[nodiscard]] std::string FieldName(std::int64_t offset, std::int64_t vertices, std::int64_t polygons);

// Puts the mesh of `file` into `store`: its counts and rows 0 to count - 1 of both tables.
// Returns false, leaving `store` as it was, when an X or Y is not a whole number that a Long
// holds, for the tables hold whole pixels only. Precondition: `file` came from ReadBackground.
[[nodiscard]] bool RebuildMesh(const BackgroundFile& file, mesh::MeshStore& store);

}  // namespace skyloom::btg
