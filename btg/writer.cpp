#include "btg/writer.h"

#include <array>
#include <cassert>
#include <span>

#include "btg/records.h"
#include "mesh/number_text.h"

namespace skyloom::btg {
namespace {

// The header is traced from the bytes as written, field by field in this order; the Single at
// offset 24 is not traced.
constexpr std::array<std::size_t, 12> kTracedHeaderOffsets = {0, 4, 12, 28, 32, 48, 52, 56, 60, 8, 16, 20};

std::int32_t ReadLong(std::span<const std::byte> bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t k = 4; k-- > 0;) {
    value = (value << 8U) | std::to_integer<std::uint32_t>(bytes[offset + k]);
  }
  return static_cast<std::int32_t>(value);
}

void TraceVertex(mesh::TraceSink& trace, std::int32_t i, const BtgVertex& vertex) {
  trace.AppendLine(mesh::NumberLine::Labelled("Vertex:", std::int64_t{i}).view());
  trace.AppendLine(mesh::NumberLine::Labelled("X:", vertex.X).view());
  trace.AppendLine(mesh::NumberLine::Labelled("Y:", vertex.Y).view());
  trace.AppendLine(mesh::NumberLine::Labelled("R:", std::int64_t{vertex.R}).view());
  trace.AppendLine(mesh::NumberLine::Labelled("G:", std::int64_t{vertex.G}).view());
  trace.AppendLine(mesh::NumberLine::Labelled("B:", std::int64_t{vertex.B}).view());
  trace.AppendLine(mesh::NumberLine::Labelled("AL:", std::int64_t{vertex.AL}).view());
  trace.AppendLine(mesh::NumberLine::Labelled("BR:", std::int64_t{vertex.BR}).view());
}

void TracePolygon(mesh::TraceSink& trace, std::int32_t j, const BtgPolygon& polygon) {
  trace.AppendLine(mesh::NumberLine::Labelled("Poly:", std::int64_t{j}).view());
  trace.AppendLine(mesh::NumberLine::Labelled("V0:", std::int64_t{polygon.V0}).view());
  trace.AppendLine(mesh::NumberLine::Labelled("V1:", std::int64_t{polygon.V1}).view());
  trace.AppendLine(mesh::NumberLine::Labelled("V2:", std::int64_t{polygon.V2}).view());
}

void TraceTrailer(mesh::TraceSink& trace, const BtgTrailer& trailer) {
  trace.AppendLine(mesh::NumberLine::Labelled("light X:", trailer.LightX).view());
  trace.AppendLine(mesh::NumberLine::Labelled("light Y:", trailer.LightY).view());
  trace.AppendLine(mesh::NumberLine::Labelled("light R:", std::int64_t{trailer.LightR}).view());
  trace.AppendLine(mesh::NumberLine::Labelled("light G:", std::int64_t{trailer.LightG}).view());
  trace.AppendLine(mesh::NumberLine::Labelled("light B:", std::int64_t{trailer.LightB}).view());
  trace.AppendLine(mesh::NumberLine::Labelled("light AL:", std::int64_t{trailer.LightAL}).view());
  trace.AppendLine(mesh::NumberLine::Labelled("Back R:", std::int64_t{trailer.BackR}).view());
  trace.AppendLine(mesh::NumberLine::Labelled("Back G:", std::int64_t{trailer.BackG}).view());
  trace.AppendLine(mesh::NumberLine::Labelled("Back B:", std::int64_t{trailer.BackB}).view());
  trace.AppendLine(mesh::NumberLine::Labelled("Back AL:", std::int64_t{trailer.BackAL}).view());
}

WriteResult Failed(std::int64_t offset) { return WriteResult{WriteStatus::kSinkFailed, offset}; }

}  // namespace

WriteResult WriteBackground(const mesh::MeshStore& store, ByteSink& sink, mesh::TraceSink& file_trace) {
  const std::int32_t vertices = store.VertexCount;
  const std::int32_t polygons = store.PolygonCount;
  assert(vertices >= 0 && vertices <= mesh::RowTable<mesh::VertexRow>::kRowCount);
  assert(polygons >= 0 && polygons <= mesh::RowTable<mesh::PolygonRow>::kRowCount);

  const HeaderBytes header = EncodeHeader(BtgHeader{.Vertices = vertices, .Polygons = polygons});
  if (sink.Seek(kHeaderOffset) == SinkStatus::kFailed) return Failed(kHeaderOffset);
  if (sink.Write(header) == SinkStatus::kFailed) return Failed(kHeaderOffset);
  for (std::size_t offset : kTracedHeaderOffsets) {
    file_trace.AppendLine(mesh::NumberLine::Plain(ReadLong(header, offset)).view());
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

  file_trace.AppendLine(mesh::NumberLine::Labelled("SEEK:", sink.Position() + 1).view());

  // The trailer starts four bytes early; its first four bytes are zero and so is the tail of
  // the record they cover, so the overlap changes nothing.
  const std::int64_t trailer_offset = TrailerOffset(vertices, polygons);
  const BtgTrailer trailer;
  if (sink.Seek(trailer_offset) == SinkStatus::kFailed) return Failed(trailer_offset);
  if (sink.Write(EncodeTrailer(trailer)) == SinkStatus::kFailed) return Failed(trailer_offset);
  TraceTrailer(file_trace, trailer);
  return WriteResult{};
}

}  // namespace skyloom::btg
