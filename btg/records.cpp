/*
 * Turns header, vertex, polygon and trailer records into their file bytes and back, and builds
 * those records from mesh rows and fixed values. The encoders and decoders share two templates
 * that walk a field table, so a record's layout is stated once and both directions follow it. When
 * writing, a record is first built from a row or from the fixed values and then encoded. Decoding
 * copies values without judging them, so checks against the expected values belong to the caller.
 */
#include "btg/records.h"

#include <span>
#include <type_traits>
#include <utility>

#include "btg/field_table.h"
#include "btg/little_endian.h"

namespace skyloom::btg {
namespace {

static_assert(kHeaderSize == 64);
static_assert(kVertexSize == 40);
static_assert(kPolygonSize == 16);
static_assert(kTrailerSize == 56);

// Calls visit(field) for each field of kFields with the field as a constant expression, so every
// offset and member is known to the compiler: a record encodes and decodes as fast as one written
// out field by field (a loop over the table at run time took about 600 instructions a vertex
// record against 30 this way, measured with callgrind).
template <const auto& kFields, typename Visit>
void ForEachField(Visit visit) {
  // The comma fold makes the calls in table order. Each index arrives as an object of its own
  // type, so the visitor has to be a generic lambda.
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    (visit(std::integral_constant<std::size_t, K>{}), ...);
  }(std::make_index_sequence<kFields.size()>{});
}

template <std::size_t Size, const auto& kFields, typename Record>
std::array<std::byte, Size> Encode(const Record& record) {
  // The array starts zeroed because bytes that no field covers are never stored below. In a
  // polygon record, three Longs fill 12 of the 16 bytes and the other 4 stay zero.
  std::array<std::byte, Size> out{};
  ForEachField<kFields>([&](auto k) {
    constexpr auto field = kFields[k];
    constexpr auto at = static_cast<std::size_t>(field.offset);
    // The kind is a compile-time constant, so only the matching branch is instantiated for a
    // field. A kZeros field matches none and leaves its bytes zero.
    if constexpr (field.kind == FieldKind::kLong) PutLong(out, at, record.*field.long_member);
    if constexpr (field.kind == FieldKind::kSingle) PutSingle(out, at, record.*field.single_member);
    if constexpr (field.kind == FieldKind::kDouble) PutDouble(out, at, record.*field.double_member);
  });
  return out;
}

template <const auto& kFields, typename Record, std::size_t Size>
Record Decode(std::span<const std::byte, Size> bytes) {
  // Bytes outside the Long, Single and Double fields leave no mark on the record, so a non-zero
  // value there can only be found in the raw bytes.
  Record record;
  ForEachField<kFields>([&](auto k) {
    constexpr auto field = kFields[k];
    constexpr auto at = static_cast<std::size_t>(field.offset);
    if constexpr (field.kind == FieldKind::kLong) record.*field.long_member = GetLong(bytes, at);
    if constexpr (field.kind == FieldKind::kSingle) record.*field.single_member = GetSingle(bytes, at);
    if constexpr (field.kind == FieldKind::kDouble) record.*field.double_member = GetDouble(bytes, at);
  });
  return record;
}

// Every fixed field of `record` set to the value of the table.
template <typename Record, std::size_t N>
void SetFixedFields(const std::array<Field<Record>, N>& fields, Record& record) {
  for (const Field<Record>& field : fields) {
    // Fields under another rule keep what the caller put there.
    if (field.written.rule != Written::kFixed) continue;
    // A double holds every 32-bit integer exactly, so one type can carry the fixed value of each
    // kind.
    const double value = field.written.fixed;
    switch (field.kind) {
      case FieldKind::kLong: record.*field.long_member = static_cast<std::int32_t>(value); break;
      case FieldKind::kSingle: record.*field.single_member = static_cast<float>(value); break;
      case FieldKind::kDouble: record.*field.double_member = value; break;
      case FieldKind::kZeros: break;
    }
  }
}

}  // namespace

BtgHeader WrittenHeader(std::int32_t vertices, std::int32_t polygons) {
  // The counts are stored as given, without a range check.
  BtgHeader header{.Vertices = vertices, .Polygons = polygons};
  SetFixedFields(kHeaderFields, header);
  return header;
}

BtgTrailer WrittenTrailer() {
  BtgTrailer trailer;
  SetFixedFields(kTrailerFields, trailer);
  return trailer;
}

BtgVertex VertexRecord(const mesh::VertexRow& row) {
  // Every 32-bit integer has an exact Double.
  return BtgVertex{.X = static_cast<double>(row.X),
                   .Y = static_cast<double>(row.Y),
                   .R = row.R,
                   .G = row.G,
                   .B = row.B,
                   .AL = row.AL,
                   .BR = row.BR};
}

BtgPolygon PolygonRecord(const mesh::PolygonRow& row) {
  return BtgPolygon{.V0 = row.V0, .V1 = row.V1, .V2 = row.V2};
}

HeaderBytes EncodeHeader(const BtgHeader& header) { return Encode<kHeaderSize, kHeaderFields>(header); }

VertexBytes EncodeVertex(const BtgVertex& vertex) { return Encode<kVertexSize, kVertexFields>(vertex); }

PolygonBytes EncodePolygon(const BtgPolygon& polygon) { return Encode<kPolygonSize, kPolygonFields>(polygon); }

// With 2 vertices and 1 polygon, the polygon takes offsets 168 to 183 and the trailer starts at
// 180, so the trailer's first four bytes replace the polygon's last four.
TrailerBytes EncodeTrailer(const BtgTrailer& trailer) { return Encode<kTrailerSize, kTrailerFields>(trailer); }

// The record type is named because it appears only as the return type, while the size is deduced
// from the span.
BtgHeader DecodeHeader(std::span<const std::byte, kHeaderSize> bytes) { return Decode<kHeaderFields, BtgHeader>(bytes); }

BtgVertex DecodeVertex(std::span<const std::byte, kVertexSize> bytes) { return Decode<kVertexFields, BtgVertex>(bytes); }

BtgPolygon DecodePolygon(std::span<const std::byte, kPolygonSize> bytes) { return Decode<kPolygonFields, BtgPolygon>(bytes); }

BtgTrailer DecodeTrailer(std::span<const std::byte, kTrailerSize> bytes) { return Decode<kTrailerFields, BtgTrailer>(bytes); }

}  // namespace skyloom::btg
