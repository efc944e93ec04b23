#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "btg/records.h"

namespace skyloom::btg {

// The layout of a background file's records, written once. The encoders, the decoders, the
// reader's names for each byte (FieldName) and its value checks all walk these tables, so a field
// is changed here and nowhere else.

enum class FieldKind {
  kLong,    // 32-bit signed integer
  kSingle,  // IEEE 754 binary32
  kDouble,  // IEEE 754 binary64
  kZeros,   // bytes that no field covers
};

// What Skyloom writes in a field; the reader holds every file to it.
enum class Written {
  kFixed,        // the same value in every file: `fixed` (zero for kZeros)
  kRecordCount,  // the number of vertex or polygon records that follow, 0 to 100001
  kWholePixel,   // a pixel coordinate of the mesh store: a whole number in a Long's range, never -0
  kColour,       // a colour, alpha or brightness sample, 0 to 255
  kCorner,       // the number of one of the file's vertex records
};

struct WrittenValue {
  Written rule = Written::kFixed;
  double fixed = 0.0;
};

[[nodiscard]] constexpr WrittenValue Fixed(double value) { return {Written::kFixed, value}; }
inline constexpr WrittenValue kRecordCount{Written::kRecordCount};
inline constexpr WrittenValue kWholePixel{Written::kWholePixel};
inline constexpr WrittenValue kColour{Written::kColour};
inline constexpr WrittenValue kCorner{Written::kCorner};

// One field of a record of type Record; exactly one member pointer is set, by kind, none for kZeros.
template <typename Record>
struct Field {
  std::int64_t offset = 0;  // from the start of the record
  std::int64_t size = 0;
  FieldKind kind = FieldKind::kZeros;
  std::string_view name;  // empty for the header's unnamed Longs and for zero bytes
  WrittenValue written;
  std::int32_t Record::*long_member = nullptr;
  float Record::*single_member = nullptr;
  double Record::*double_member = nullptr;
};

template <typename Record>
constexpr Field<Record> Long(std::int64_t offset, std::int32_t Record::*member, std::string_view name,
                             WrittenValue written) {
  return {.offset = offset, .size = 4, .kind = FieldKind::kLong, .name = name, .written = written,
          .long_member = member};
}

template <typename Record>
constexpr Field<Record> Single(std::int64_t offset, float Record::*member, std::string_view name,
                               WrittenValue written) {
  return {.offset = offset, .size = 4, .kind = FieldKind::kSingle, .name = name, .written = written,
          .single_member = member};
}

template <typename Record>
constexpr Field<Record> Double(std::int64_t offset, double Record::*member, std::string_view name,
                               WrittenValue written) {
  return {.offset = offset, .size = 8, .kind = FieldKind::kDouble, .name = name, .written = written,
          .double_member = member};
}

template <typename Record>
constexpr Field<Record> Zeros(std::int64_t offset, std::int64_t size) {
  return {.offset = offset, .size = size, .kind = FieldKind::kZeros, .name = {}, .written = Fixed(0.0)};
}

// clang-format off
inline constexpr std::array<Field<BtgHeader>, 14> kHeaderFields = {{
    //   offset  member               name        value Skyloom writes
    Long(    0, &BtgHeader::At0,      "",         Fixed(1536)),  // 00 06 00 00
    Long(    4, &BtgHeader::Vertices, "Vertices", kRecordCount),
    Long(    8, &BtgHeader::At8,      "",         Fixed(0)),
    Long(   12, &BtgHeader::Polygons, "Polygons", kRecordCount),
    Long(   16, &BtgHeader::At16,     "",         Fixed(200)),   // C8 00 00 00
    Long(   20, &BtgHeader::At20,     "",         Fixed(200)),
    Single( 24, &BtgHeader::Zoom,     "Zoom",     Fixed(0.5)),   // 00 00 00 3F
    Long(   28, &BtgHeader::At28,     "",         Fixed(635)),   // 7B 02 00 00
    Long(   32, &BtgHeader::At32,     "",         Fixed(475)),   // DB 01 00 00
    Zeros<BtgHeader>(36, 12),
    Long(   48, &BtgHeader::At48,     "",         Fixed(0)),
    Long(   52, &BtgHeader::At52,     "",         Fixed(0)),
    Long(   56, &BtgHeader::At56,     "",         Fixed(0)),
    Long(   60, &BtgHeader::At60,     "",         Fixed(255)),   // FF 00 00 00
}};

inline constexpr std::array<Field<BtgVertex>, 8> kVertexFields = {{
    Double(  0, &BtgVertex::X,        "X",        kWholePixel),  // 18 is 00 00 00 00 00 00 32 40
    Double(  8, &BtgVertex::Y,        "Y",        kWholePixel),
    Long(   16, &BtgVertex::R,        "R",        kColour),
    Long(   20, &BtgVertex::G,        "G",        kColour),
    Long(   24, &BtgVertex::B,        "B",        kColour),
    Long(   28, &BtgVertex::AL,       "AL",       kColour),
    Long(   32, &BtgVertex::BR,       "BR",       kColour),
    Zeros<BtgVertex>(36, 4),
}};

inline constexpr std::array<Field<BtgPolygon>, 4> kPolygonFields = {{
    Long(    0, &BtgPolygon::V0,      "V0",       kCorner),
    Long(    4, &BtgPolygon::V1,      "V1",       kCorner),
    Long(    8, &BtgPolygon::V2,      "V2",       kCorner),
    Zeros<BtgPolygon>(12, 4),
}};

// The trailer's first 4 bytes lie over the zero tail of the record before it.
inline constexpr std::array<Field<BtgTrailer>, 11> kTrailerFields = {{
    Zeros<BtgTrailer>(0, 8),
    Double(  8, &BtgTrailer::LightX,  "LightX",   Fixed(100)),   // 00 00 00 00 00 00 59 40
    Double( 16, &BtgTrailer::LightY,  "LightY",   Fixed(100)),
    Long(   24, &BtgTrailer::LightR,  "LightR",   Fixed(100)),   // 64 00 00 00
    Long(   28, &BtgTrailer::LightG,  "LightG",   Fixed(100)),
    Long(   32, &BtgTrailer::LightB,  "LightB",   Fixed(100)),
    Long(   36, &BtgTrailer::LightAL, "LightAL",  Fixed(100)),
    Long(   40, &BtgTrailer::BackR,   "BackR",    Fixed(100)),
    Long(   44, &BtgTrailer::BackG,   "BackG",    Fixed(100)),
    Long(   48, &BtgTrailer::BackB,   "BackB",    Fixed(100)),
    Long(   52, &BtgTrailer::BackAL,  "BackAL",   Fixed(100)),
}};
// clang-format on

// True when the fields follow each other from offset 0 without gap or overlap, fill exactly
// `size` bytes, each has the size of its kind and the member its kind needs.
template <typename Record, std::size_t N>
constexpr bool CoversRecord(const std::array<Field<Record>, N>& fields, std::size_t size) {
  std::int64_t next = 0;
  for (const Field<Record>& field : fields) {
    if (field.offset != next) return false;
    const bool member_fits = (field.kind == FieldKind::kLong) == (field.long_member != nullptr) &&
                             (field.kind == FieldKind::kSingle) == (field.single_member != nullptr) &&
                             (field.kind == FieldKind::kDouble) == (field.double_member != nullptr);
    const std::int64_t kind_size = field.kind == FieldKind::kDouble ? 8 : 4;
    if (!member_fits || (field.kind != FieldKind::kZeros && field.size != kind_size)) return false;
    next += field.size;
  }
  return next == static_cast<std::int64_t>(size);
}

static_assert(CoversRecord(kHeaderFields, kHeaderSize));
static_assert(CoversRecord(kVertexFields, kVertexSize));
static_assert(CoversRecord(kPolygonFields, kPolygonSize));
static_assert(CoversRecord(kTrailerFields, kTrailerSize));

// The field that holds byte `offset` of the record (0 to the record's size - 1).
template <typename Record, std::size_t N>
constexpr const Field<Record>& FieldAt(const std::array<Field<Record>, N>& fields, std::int64_t offset) {
  std::size_t k = 0;
  while (k + 1 < N && fields[k + 1].offset <= offset) ++k;
  return fields[k];
}

// The field of a Long member, for the offset of a field the layout checks need.
template <typename Record, std::size_t N>
consteval const Field<Record>& FieldOf(const std::array<Field<Record>, N>& fields, std::int32_t Record::*member) {
  for (const Field<Record>& field : fields) {
    if (field.long_member == member) return field;
  }
  std::abort();  // not a constant expression, so reaching it fails the build
}

inline constexpr std::int64_t kVerticesOffset = FieldOf(kHeaderFields, &BtgHeader::Vertices).offset;
inline constexpr std::int64_t kPolygonsOffset = FieldOf(kHeaderFields, &BtgHeader::Polygons).offset;

// A Long as a whole decimal number; a Single or Double in its shortest exact decimal form ("0.5",
// "100", "1e+10").
[[nodiscard]] std::string LongText(std::int32_t value);
[[nodiscard]] std::string RealText(double value);

// The value `field` of `record` holds, as text; empty for zero bytes.
template <typename Record>
std::string FieldText(const Record& record, const Field<Record>& field) {
  switch (field.kind) {
    case FieldKind::kLong: return LongText(record.*field.long_member);
    case FieldKind::kSingle: return RealText(double{record.*field.single_member});
    case FieldKind::kDouble: return RealText(record.*field.double_member);
    case FieldKind::kZeros: break;
  }
  return {};
}

// The fixed value Skyloom writes in `field`, as FieldText would show it.
template <typename Record>
std::string FixedText(const Field<Record>& field) {
  return field.kind == FieldKind::kLong ? LongText(static_cast<std::int32_t>(field.written.fixed))
                                        : RealText(field.written.fixed);
}

// True when `field` of `record` holds the fixed value bit for bit (so -0 is not 0).
template <typename Record>
bool HoldsFixedValue(const Record& record, const Field<Record>& field) {
  const double fixed = field.written.fixed;
  switch (field.kind) {
    case FieldKind::kLong: return record.*field.long_member == static_cast<std::int32_t>(fixed);
    case FieldKind::kSingle:
      return std::bit_cast<std::uint32_t>(record.*field.single_member) ==
             std::bit_cast<std::uint32_t>(static_cast<float>(fixed));
    case FieldKind::kDouble:
      return std::bit_cast<std::uint64_t>(record.*field.double_member) == std::bit_cast<std::uint64_t>(fixed);
    case FieldKind::kZeros: break;
  }
  return true;
}

}  // namespace skyloom::btg
