#include "btg/records.h"

#include <bit>
#include <limits>
#include <span>

namespace skyloom::btg {
namespace {

static_assert(kHeaderSize == 64);
static_assert(kVertexSize == 40);
static_assert(kPolygonSize == 16);
static_assert(kTrailerSize == 56);
static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);
static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);

// Each field is stored byte by byte, low byte first, so the file is the same whatever the
// host's byte order or struct padding.
void PutWord(std::span<std::byte> out, std::size_t offset, std::uint32_t value) {
  out[offset] = static_cast<std::byte>(value & 0xFFU);
  out[offset + 1] = static_cast<std::byte>((value >> 8U) & 0xFFU);
  out[offset + 2] = static_cast<std::byte>((value >> 16U) & 0xFFU);
  out[offset + 3] = static_cast<std::byte>((value >> 24U) & 0xFFU);
}

void PutLong(std::span<std::byte> out, std::size_t offset, std::int32_t value) {
  PutWord(out, offset, static_cast<std::uint32_t>(value));
}

void PutSingle(std::span<std::byte> out, std::size_t offset, float value) {
  PutWord(out, offset, std::bit_cast<std::uint32_t>(value));
}

void PutDouble(std::span<std::byte> out, std::size_t offset, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  PutWord(out, offset, static_cast<std::uint32_t>(bits & 0xFFFFFFFFU));
  PutWord(out, offset + 4, static_cast<std::uint32_t>(bits >> 32U));
}

}  // namespace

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

// BtgHeader, 64 bytes:
//   offset size type    value
//        0    4 Long    1536           (00 06 00 00)
//        4    4 Long    Vertices (V)
//        8    4 Long    0
//       12    4 Long    Polygons (P)
//       16    4 Long    200            (C8 00 00 00)
//       20    4 Long    200
//       24    4 Single  Zoom, 0.5      (00 00 00 3F)
//       28    4 Long    635            (7B 02 00 00)
//       32    4 Long    475            (DB 01 00 00)
//       36   12 -       zero
//       48    4 Long    0
//       52    4 Long    0
//       56    4 Long    0
//       60    4 Long    255            (FF 00 00 00)
HeaderBytes EncodeHeader(const BtgHeader& header) {
  HeaderBytes out{};
  PutLong(out, 0, kHeaderAt0);
  PutLong(out, 4, header.Vertices);
  PutLong(out, 8, 0);
  PutLong(out, 12, header.Polygons);
  PutLong(out, 16, kHeaderAt16);
  PutLong(out, 20, kHeaderAt20);
  PutSingle(out, 24, header.Zoom);
  PutLong(out, 28, kHeaderAt28);
  PutLong(out, 32, kHeaderAt32);
  PutLong(out, 48, 0);
  PutLong(out, 52, 0);
  PutLong(out, 56, 0);
  PutLong(out, 60, kHeaderAt60);
  return out;
}

// BtgVertex, 40 bytes:
//   offset size type    value
//        0    8 Double  X              (18 is 00 00 00 00 00 00 32 40)
//        8    8 Double  Y
//       16    4 Long    R
//       20    4 Long    G
//       24    4 Long    B
//       28    4 Long    AL
//       32    4 Long    BR
//       36    4 -       zero
VertexBytes EncodeVertex(const BtgVertex& vertex) {
  VertexBytes out{};
  PutDouble(out, 0, vertex.X);
  PutDouble(out, 8, vertex.Y);
  PutLong(out, 16, vertex.R);
  PutLong(out, 20, vertex.G);
  PutLong(out, 24, vertex.B);
  PutLong(out, 28, vertex.AL);
  PutLong(out, 32, vertex.BR);
  return out;
}

// BtgPolygon, 16 bytes:
//   offset size type    value
//        0    4 Long    V0
//        4    4 Long    V1
//        8    4 Long    V2
//       12    4 -       zero
PolygonBytes EncodePolygon(const BtgPolygon& polygon) {
  PolygonBytes out{};
  PutLong(out, 0, polygon.V0);
  PutLong(out, 4, polygon.V1);
  PutLong(out, 8, polygon.V2);
  return out;
}

// BtgTrailer, 56 bytes:
//   offset size type    value
//        0    8 -       zero (the first 4 lie over the zero tail of the record before)
//        8    8 Double  LightX, 100.0  (00 00 00 00 00 00 59 40)
//       16    8 Double  LightY, 100.0
//       24    4 Long    LightR, 100    (64 00 00 00)
//       28    4 Long    LightG, 100
//       32    4 Long    LightB, 100
//       36    4 Long    LightAL, 100
//       40    4 Long    BackR, 100
//       44    4 Long    BackG, 100
//       48    4 Long    BackB, 100
//       52    4 Long    BackAL, 100
TrailerBytes EncodeTrailer(const BtgTrailer& trailer) {
  TrailerBytes out{};
  PutDouble(out, 8, trailer.LightX);
  PutDouble(out, 16, trailer.LightY);
  PutLong(out, 24, trailer.LightR);
  PutLong(out, 28, trailer.LightG);
  PutLong(out, 32, trailer.LightB);
  PutLong(out, 36, trailer.LightAL);
  PutLong(out, 40, trailer.BackR);
  PutLong(out, 44, trailer.BackG);
  PutLong(out, 48, trailer.BackB);
  PutLong(out, 52, trailer.BackAL);
  return out;
}

}  // namespace skyloom::btg
