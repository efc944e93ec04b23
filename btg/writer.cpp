#include "btg/writer.h"

#include <array>
#include <cassert>
#include <span>

#include "btg/little_endian.h"
#include "btg/records.h"
#include "trace/number_text.h"
#include "trace/trace_batch.h"

namespace skyloom::btg {
namespace {

// The header is traced from the bytes as written, field by field in this order; the Single at
// offset 24 is not traced.
constexpr std::array<std::size_t, 12> kTracedHeaderOffsets = {0, 4, 12, 28, 32, 48, 52, 56, 60, 8, 16, 20};

void TraceVertex(trace::TraceBatch& trace, std::int32_t i, const BtgVertex& vertex) {
  trace.Labelled("Vertex:", std::int64_t{i});
  trace.Labelled("X:", vertex.X);
  trace.Labelled("Y:", vertex.Y);
  trace.Labelled("R:", std::int64_t{vertex.R});
  trace.Labelled("G:", std::int64_t{vertex.G});
  trace.Labelled("B:", std::int64_t{vertex.B});
  trace.Labelled("AL:", std::int64_t{vertex.AL});
  trace.Labelled("BR:", std::int64_t{vertex.BR});
}

void TracePolygon(trace::TraceBatch& trace, std::int32_t j, const BtgPolygon& polygon) {
  trace.Labelled("Poly:", std::int64_t{j});
  trace.Labelled("V0:", std::int64_t{polygon.V0});
  trace.Labelled("V1:", std::int64_t{polygon.V1});
  trace.Labelled("V2:", std::int64_t{polygon.V2});
}

void TraceTrailer(trace::TraceBatch& trace, const BtgTrailer& trailer) {
  trace.Labelled("light X:", trailer.LightX);
  trace.Labelled("light Y:", trailer.LightY);
  trace.Labelled("light R:", std::int64_t{trailer.LightR});
  trace.Labelled("light G:", std::int64_t{trailer.LightG});
  trace.Labelled("light B:", std::int64_t{trailer.LightB});
  trace.Labelled("light AL:", std::int64_t{trailer.LightAL});
  trace.Labelled("Back R:", std::int64_t{trailer.BackR});
  trace.Labelled("Back G:", std::int64_t{trailer.BackG});
  trace.Labelled("Back B:", std::int64_t{trailer.BackB});
  trace.Labelled("Back AL:", std::int64_t{trailer.BackAL});
}

WriteResult Failed(std::int64_t offset) { return WriteResult{WriteStatus::kSinkFailed, offset}; }

}  // namespace

WriteResult WriteBackground(const mesh::MeshStore& store, ByteSink& sink, trace::TraceSink& file_sink) {
  // The lines reach the sink in order as the records are written; a failed write flushes the
  // lines of the records before it.
  trace::TraceBatch file_trace(file_sink);
  const std::int32_t vertices = store.VertexCount;
  const std::int32_t polygons = store.PolygonCount;
  assert(vertices >= 0 && vertices <= mesh::RowTable<mesh::VertexRow>::kRowCount);
  assert(polygons >= 0 && polygons <= mesh::RowTable<mesh::PolygonRow>::kRowCount);

  const HeaderBytes header = EncodeHeader(WrittenHeader(vertices, polygons));
  if (sink.Seek(kHeaderOffset) == SinkStatus::kFailed) return Failed(kHeaderOffset);
  if (sink.Write(header) == SinkStatus::kFailed) return Failed(kHeaderOffset);
  for (std::size_t offset : kTracedHeaderOffsets) {
    file_trace.Plain(GetLong(header, offset));
  }

  // Offsets 64 to 87 are skipped, not written: a new file reads zero there.
  if (sink.Seek(kFirstVertexOffset) == SinkStatus::kFailed) return Failed(kFirstVertexOffset);

  for (std::int32_t i = 0; i < vertices; ++i) {
    const BtgVertex vertex = VertexRecord(store.VertexTable[i]);
    if (sink.Write(EncodeVertex(vertex)) == SinkStatus::kFailed) return Failed(VertexOffset(i));
    TraceVertex(file_trace, i, vertex);
  }

  for (std::int32_t j = 0; j < polygons; ++j) {
    const BtgPolygon polygon = PolygonRecord(store.PolygonTable[j]);
    if (sink.Write(EncodePolygon(polygon)) == SinkStatus::kFailed) {
      return Failed(PolygonOffset(vertices, j));
    }
    TracePolygon(file_trace, j, polygon);
  }

  file_trace.Labelled("SEEK:", sink.Position() + 1);

  // The trailer starts four bytes early; its first four bytes are zero and so is the tail of
  // the record they cover, so the overlap changes nothing.
  const std::int64_t trailer_offset = TrailerOffset(vertices, polygons);
  const BtgTrailer trailer = WrittenTrailer();
  if (sink.Seek(trailer_offset) == SinkStatus::kFailed) return Failed(trailer_offset);
  if (sink.Write(EncodeTrailer(trailer)) == SinkStatus::kFailed) return Failed(trailer_offset);
  TraceTrailer(file_trace, trailer);
  return WriteResult{};
}

}  // namespace skyloom::btg
