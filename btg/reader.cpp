/*
 * Reads a background file in two stages and can turn the result into a mesh. The layout stage
 * checks the length, the two record counts, the exact size they imply and the polygon corners; a
 * problem there returns no file. The value stage then compares what was decoded with the field
 * tables, and a problem there is returned together with the file. The order matters, because
 * record offsets are computed from the counts and are inside the buffer only once the length has
 * matched. Problems carry a byte offset and the name of the field at that offset.
 */
#include "btg/reader.h"

#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "btg/field_table.h"

namespace skyloom::btg {
namespace {

using Bytes = std::span<const std::byte>;

std::string Text(std::int64_t value) { return std::to_string(value); }

// The high four bits pick the first digit and the low four the second: 123 gives 7 and 11, so
// "0x7B".
std::string HexByte(std::byte value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto bits = std::to_integer<unsigned>(value);
  return std::string("0x") + kDigits[bits >> 4U] + kDigits[bits & 0xFU];
}

// Only a count of 1 takes the singular, so zero reads "0 vertices".
std::string Records(std::int64_t count, const char* one, const char* many) {
  return Text(count) + " " + (count == 1 ? one : many);
}

// The counts decide where the records lie, so they must be the file's own, already checked, for
// the offset to get the right name.
FileProblem Problem(ProblemKind kind, std::int64_t offset, std::int64_t vertices, std::int64_t polygons,
                    std::string reason) {
  return FileProblem{kind, offset, FieldName(offset, vertices, polygons), std::move(reason)};
}

template <std::size_t Size>
std::span<const std::byte, Size> RecordBytes(Bytes bytes, std::int64_t offset) {
  // The fixed extent gives the decoders a record size known at compile time. The record must lie
  // wholly inside `bytes`, which the exact length check ensures before decoding starts.
  return bytes.subspan(static_cast<std::size_t>(offset)).first<Size>();
}

// The checks of the second stage, field by field from the field table. Each returns the problem
// at the lowest offset it covers; they run in the order of the offsets they cover, so the first
// problem found is the first in the file.
class ValueChecks {
 public:
  // The object keeps a view and a reference, so the bytes and the decoded file must outlive it.
  ValueChecks(Bytes bytes, const BackgroundFile& file)
      : bytes_(bytes), file_(file), vertices_(file.VertexCount()), polygons_(file.PolygonCount()) {}

  std::optional<FileProblem> Run() const {
    if (auto problem = Record(kHeaderFields, file_.header, kHeaderOffset)) return problem;
    // The bytes between the header and the first vertex belong to no record table, so they need a
    // check of their own.
    if (auto problem = Zeros(static_cast<std::int64_t>(kHeaderSize), kFirstVertexOffset)) return problem;
    for (std::int64_t i = 0; i < vertices_; ++i) {
      if (auto problem = Record(kVertexFields, file_.vertices[static_cast<std::size_t>(i)], VertexOffset(i))) {
        return problem;
      }
    }
    for (std::int64_t j = 0; j < polygons_; ++j) {
      const BtgPolygon& polygon = file_.polygons[static_cast<std::size_t>(j)];
      if (auto problem = Record(kPolygonFields, polygon, PolygonOffset(vertices_, j))) return problem;
    }
    return Record(kTrailerFields, file_.trailer, TrailerOffset(vertices_, polygons_));
  }

 private:
  template <typename RecordType, std::size_t N>
  std::optional<FileProblem> Record(const std::array<Field<RecordType>, N>& fields, const RecordType& record,
                                    std::int64_t start) const {
    // The tables list their fields in rising offset order, which is what makes the first problem
    // found the lowest one in the record.
    for (const Field<RecordType>& field : fields) {
      const std::int64_t offset = start + field.offset;
      if (auto problem = Check(field, record, offset)) return problem;
    }
    return std::nullopt;
  }

  template <typename RecordType>
  std::optional<FileProblem> Check(const Field<RecordType>& field, const RecordType& record,
                                   std::int64_t offset) const {
    switch (field.written.rule) {
      case Written::kFixed:
        // Zero bytes have no member in the decoded record, so they are looked up in the raw bytes.
        if (field.kind == FieldKind::kZeros) return Zeros(offset, offset + field.size);
        if (HoldsFixedValue(record, field)) return std::nullopt;
        // A Zoom of 1, for example, gives "holds 1; Skyloom writes 0.5".
        return Bad(offset, "holds " + FieldText(record, field) + "; Skyloom writes " + FixedText(field));
      // This rule reads the double member and the colour rule the long member without looking at
      // the kind, so a table entry must pair each rule with a field of that type.
      case Written::kWholePixel: return Whole(offset, record.*field.double_member);
      case Written::kColour: {
        const std::int32_t value = record.*field.long_member;
        if (value < 0 || value > 255) return Bad(offset, "holds " + LongText(value) + ", outside 0 to 255");
        return std::nullopt;
      }
      case Written::kRecordCount:
      case Written::kCorner: break;  // the layout checks have passed them already
    }
    return std::nullopt;
  }

  // X and Y are written from the whole pixels of the mesh store.
  std::optional<FileProblem> Whole(std::int64_t offset, double value) const {
    // Truncation leaves an infinity unchanged, so without the first test it would pass as a whole
    // number and be reported as out of range instead. A value of 18.5 fails because it truncates
    // to 18.
    if (!std::isfinite(value) || value != std::trunc(value)) {
      return Bad(offset, "holds " + RealText(value) + ", not a whole number of pixels");
    }
    // Both limits are exact as doubles, so 2147483647 passes and 2147483648 does not.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
      return Bad(offset, "holds " + RealText(value) + ", beyond the range of a Long");
    }
    // The sign bit is also set for ordinary negative numbers such as -3, hence the added
    // comparison with zero, which -0 satisfies.
    if (std::signbit(value) && value == 0.0) return Bad(offset, "holds -0, which is never written for 0");
    return std::nullopt;
  }

  // The range excludes `end`. The problem gets the offset of the nonzero byte itself, not that of
  // the field's start.
  std::optional<FileProblem> Zeros(std::int64_t begin, std::int64_t end) const {
    for (std::int64_t offset = begin; offset < end; ++offset) {
      const std::byte value = bytes_[static_cast<std::size_t>(offset)];
      if (value != std::byte{0}) return Bad(offset, "holds " + HexByte(value) + " where every byte is zero");
    }
    return std::nullopt;
  }

  FileProblem Bad(std::int64_t offset, std::string reason) const {
    return Problem(ProblemKind::kValue, offset, vertices_, polygons_, std::move(reason));
  }

  // Kept beside the decoded file because the zero runs exist only here.
  Bytes bytes_;
  const BackgroundFile& file_;
  std::int64_t vertices_;
  std::int64_t polygons_;
};

// Accepts both ends of the range, 0 and kMostRecords.
std::optional<FileProblem> CheckCount(std::int64_t offset, std::int32_t count, const char* records) {
  if (count >= 0 && count <= kMostRecords) return std::nullopt;
  std::string reason = "holds " + Text(count) + ", ";
  reason += count < 0 ? std::string("not a number of records")
                      : "more than the " + Text(kMostRecords) + " " + records + " a background file can hold";
  // The counts are not yet known to be usable, so zeros stand in for them. The name is unaffected,
  // since header fields are found before the counts come into play.
  return FileProblem{ProblemKind::kLayout, offset, FieldName(offset, 0, 0), std::move(reason)};
}

// Goes through polygons and their corners in file order, so the problem returned is the one at the
// lowest offset. With 3 vertices, corners 0 to 2 pass and 3 is refused.
std::optional<FileProblem> CheckCorners(const BackgroundFile& file) {
  const std::int64_t vertices = file.VertexCount();
  for (std::size_t j = 0; j < file.polygons.size(); ++j) {
    const BtgPolygon& polygon = file.polygons[j];
    for (const Field<BtgPolygon>& field : kPolygonFields) {
      // The zero tail has no long member, so reading it through the pointer below would be
      // undefined.
      if (field.written.rule != Written::kCorner) continue;
      const std::int32_t corner = polygon.*field.long_member;
      if (corner >= 0 && corner < vertices) continue;
      const std::int64_t offset = PolygonOffset(vertices, static_cast<std::int64_t>(j)) + field.offset;
      std::string reason = "holds " + Text(corner) + ", ";
      // Without vertices the usual text would give the range "0 to -1".
      reason += vertices == 0 ? std::string("but the file has no vertices")
                              : "not one of the file's vertices 0 to " + Text(vertices - 1);
      return Problem(ProblemKind::kLayout, offset, vertices, file.PolygonCount(), std::move(reason));
    }
  }
  return std::nullopt;
}

// Expects counts that are not negative and a buffer of exactly the length they need; neither is
// checked again here.
BackgroundFile Decode(Bytes bytes, const BtgHeader& header) {
  const std::int32_t vertices = header.Vertices;
  const std::int32_t polygons = header.Polygons;
  BackgroundFile file;
  file.length = static_cast<std::int64_t>(bytes.size());
  file.header = header;
  file.vertices.resize(static_cast<std::size_t>(vertices));
  for (std::int64_t i = 0; i < vertices; ++i) {
    file.vertices[static_cast<std::size_t>(i)] = DecodeVertex(RecordBytes<kVertexSize>(bytes, VertexOffset(i)));
  }
  file.polygons.resize(static_cast<std::size_t>(polygons));
  for (std::int64_t j = 0; j < polygons; ++j) {
    file.polygons[static_cast<std::size_t>(j)] =
        DecodePolygon(RecordBytes<kPolygonSize>(bytes, PolygonOffset(vertices, j)));
  }
  file.trailer = DecodeTrailer(RecordBytes<kTrailerSize>(bytes, TrailerOffset(vertices, polygons)));
  return file;
}

// The name of the field of a record that holds byte `offset` of it: a header or trailer field
// as it is ("Zoom", "header Long at 28", "unassigned trailer bytes 0 to 7"), a field of the
// numbered vertex or polygon record with its number ("X of vertex 5", "unassigned bytes of
// polygon 7").
template <typename RecordType, std::size_t N>
std::string NameIn(const std::array<Field<RecordType>, N>& fields, std::int64_t offset, const char* record,
                   std::optional<std::int64_t> number) {
  const Field<RecordType>& field = FieldAt(fields, offset);
  // A number is passed only for records that repeat, where the name alone would not tell which one
  // is meant.
  if (number) {
    const std::string name = field.kind == FieldKind::kZeros ? std::string("unassigned bytes") : std::string(field.name);
    return name + " of " + record + " " + Text(*number);
  }
  if (field.kind == FieldKind::kZeros) {
    // The byte numbers count from the start of the record, so for the trailer they differ from the
    // offset in the file.
    return std::string("unassigned ") + record + " bytes " + Text(field.offset) + " to " +
           Text(field.offset + field.size - 1);
  }
  if (field.name.empty()) return std::string(record) + " Long at " + Text(field.offset);
  return std::string(field.name);
}

// Leaves the file empty, which tells a caller that nothing was decoded for use. Read failures are
// returned this way too.
ReadResult LayoutProblem(FileProblem problem) { return ReadResult{std::nullopt, std::move(problem)}; }

ReadResult CannotRead(std::int64_t offset) {
  return LayoutProblem(FileProblem{ProblemKind::kCannotRead, offset, FieldName(offset, 0, 0), "cannot be read"});
}

std::optional<std::int64_t> AsWholeLong(double value) {
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // as well. It also keeps the cast below within range.
  if (!(value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  if (value != std::trunc(value)) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

}  // namespace

// The header is read alone first, so that a wrong length is reported before a buffer for the whole
// file is allocated.
ReadResult ReadBackground(ByteSource& source) {
  const std::int64_t length = source.Length();
  if (length < static_cast<std::int64_t>(kHeaderSize)) {
    // The length is also the offset of the first missing byte, so the problem names the header
    // field that was cut off.
    return LayoutProblem(FileProblem{ProblemKind::kLayout, length, FieldName(length, 0, 0),
                                     length == 0 ? std::string("the file is empty")
                                                 : "the file ends inside the header, after " +
                                                       Records(length, "byte", "bytes") +
                                                       "; a background file has at least 140"});
  }
  std::array<std::byte, kHeaderSize> header{};
  if (source.ReadAt(0, header) == SourceStatus::kFailed) return CannotRead(0);
  const BtgHeader decoded_header = DecodeHeader(header);
  const std::int32_t vertices = decoded_header.Vertices;
  const std::int32_t polygons = decoded_header.Polygons;
  // Both counts must pass before any offset or size is computed from them.
  if (auto problem = CheckCount(kVerticesOffset, vertices, "vertex records")) return LayoutProblem(std::move(*problem));
  if (auto problem = CheckCount(kPolygonsOffset, polygons, "polygon records")) {
    return LayoutProblem(std::move(*problem));
  }

  const std::int64_t needed = FileLength(vertices, polygons);
  const std::string counts = Records(vertices, "vertex", "vertices") + " and " +
                             Records(polygons, "polygon", "polygons") + " need " + Text(needed) + " bytes";
  if (length < needed) {
    // Names the field that would have held the first missing byte.
    return LayoutProblem(Problem(ProblemKind::kLayout, length, vertices, polygons,
                                 "the file ends here, after " + Text(length) + " bytes, but its " + counts));
  }
  if (length > needed) {
    // The problem sits at the first surplus byte, just past the trailer.
    return LayoutProblem(Problem(ProblemKind::kLayout, needed, vertices, polygons,
                                 "the file goes on to " + Text(length) + " bytes, but its " + counts));
  }

  // The header is read again with the rest, so that an index into the buffer equals an offset in
  // the file.
  std::vector<std::byte> bytes(static_cast<std::size_t>(length));
  if (source.ReadAt(0, bytes) == SourceStatus::kFailed) return CannotRead(0);
  ReadResult result;
  result.file = Decode(bytes, decoded_header);
  // Must come before the value checks, which skip the corners as already passed.
  if (auto problem = CheckCorners(*result.file)) return LayoutProblem(std::move(*problem));
  // The file stays in the result even when a value is wrong, so a caller can still use what was
  // decoded.
  result.problem = ValueChecks(bytes, *result.file).Run();
  return result;
}

// Tests the regions by offset alone, reading no bytes, so it can also name a position past the end
// of a short file.
std::string FieldName(std::int64_t offset, std::int64_t vertices, std::int64_t polygons) {
  if (offset < 0) return "no field";
  if (offset < static_cast<std::int64_t>(kHeaderSize)) return NameIn(kHeaderFields, offset, "header", std::nullopt);
  const std::int64_t trailer = TrailerOffset(vertices, polygons);
  if (offset >= FileLength(vertices, polygons)) return "bytes after the trailer";
  // Tested before the records because the trailer's first 4 bytes lie over the tail of the record
  // before it; those bytes are named as the trailer's.
  if (offset >= trailer) return NameIn(kTrailerFields, offset - trailer, "trailer", std::nullopt);
  if (offset < kFirstVertexOffset) {
    return "unassigned bytes " + Text(static_cast<std::int64_t>(kHeaderSize)) + " to " + Text(kFirstVertexOffset - 1);
  }
  const std::int64_t first_polygon = PolygonOffset(vertices, 0);
  if (offset < first_polygon) {
    // Vertex records are 40 bytes, so 85 bytes past the first one gives 85 / 40 = 2 with 5 left
    // over: "X of vertex 2".
    const std::int64_t i = (offset - kFirstVertexOffset) / static_cast<std::int64_t>(kVertexSize);
    return NameIn(kVertexFields, offset - VertexOffset(i), "vertex", i);
  }
  // Polygon records are 16 bytes, so 40 bytes past the first one gives polygon 2 and byte 8 of it,
  // which is V2.
  const std::int64_t j = (offset - first_polygon) / static_cast<std::int64_t>(kPolygonSize);
  return NameIn(kPolygonFields, offset - PolygonOffset(vertices, j), "polygon", j);
}

// Converts all coordinates before it writes to the store, so a false return leaves the store as it
// was.
bool RebuildMesh(const BackgroundFile& file, mesh::MeshStore& store) {
  std::vector<mesh::VertexRow> rows;
  rows.reserve(file.vertices.size());
  for (const BtgVertex& vertex : file.vertices) {
    const auto x = AsWholeLong(vertex.X);
    const auto y = AsWholeLong(vertex.Y);
    // Needed although the reader checks coordinates, because a file with a value problem is still
    // handed out.
    if (!x || !y) return false;
    rows.push_back(mesh::VertexRow{static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y), vertex.R, vertex.G,
                                   vertex.B, vertex.AL, vertex.BR});
  }
  // Rows are numbered from 0 in file order, the same numbering the polygon corners use, so the
  // corners can be copied unchanged.
  for (std::size_t i = 0; i < rows.size(); ++i) store.VertexTable[static_cast<std::int32_t>(i)] = rows[i];
  for (std::size_t j = 0; j < file.polygons.size(); ++j) {
    const BtgPolygon& polygon = file.polygons[j];
    store.PolygonTable[static_cast<std::int32_t>(j)] = mesh::PolygonRow{polygon.V0, polygon.V1, polygon.V2};
  }
  store.VertexCount = file.VertexCount();
  store.PolygonCount = file.PolygonCount();
  return true;
}

}  // namespace skyloom::btg
