#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "mesh/mesh_store.h"

namespace skyloom::btg {

// The four records of a .BTG background file. Every value is little-endian; Long is a 32-bit
// signed integer, Double and Single are IEEE 754. Bytes no field covers are always zero.

inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::size_t kVertexSize = 40;
inline constexpr std::size_t kPolygonSize = 16;
inline constexpr std::size_t kTrailerSize = 56;

using HeaderBytes = std::array<std::byte, kHeaderSize>;
using VertexBytes = std::array<std::byte, kVertexSize>;
using PolygonBytes = std::array<std::byte, kPolygonSize>;
using TrailerBytes = std::array<std::byte, kTrailerSize>;

// The header's unnamed fields hold these fixed values; nothing reads them back.
inline constexpr std::int32_t kHeaderAt0 = 1536;
inline constexpr std::int32_t kHeaderAt16 = 200;
inline constexpr std::int32_t kHeaderAt20 = 200;
inline constexpr std::int32_t kHeaderAt28 = 635;
inline constexpr std::int32_t kHeaderAt32 = 475;
inline constexpr std::int32_t kHeaderAt60 = 255;

// The 64-byte header. Vertices and Polygons equal the numbers of records that follow, so
// they fix where every record lies.
struct BtgHeader {
  std::int32_t Vertices = 0;
  std::int32_t Polygons = 0;
  float Zoom = 0.5F;
  friend bool operator==(const BtgHeader&, const BtgHeader&) = default;
};

// One 40-byte record per VertexTable row.
struct BtgVertex {
  double X = 0.0;
  double Y = 0.0;
  std::int32_t R = 0;
  std::int32_t G = 0;
  std::int32_t B = 0;
  std::int32_t AL = 0;
  std::int32_t BR = 0;
  friend bool operator==(const BtgVertex&, const BtgVertex&) = default;
};

// One 16-byte record per PolygonTable row; the corners are vertex record numbers from 0.
struct BtgPolygon {
  std::int32_t V0 = 0;
  std::int32_t V1 = 0;
  std::int32_t V2 = 0;
  friend bool operator==(const BtgPolygon&, const BtgPolygon&) = default;
};

// The 56-byte record of light and background values that ends every file.
struct BtgTrailer {
  double LightX = 100.0;
  double LightY = 100.0;
  std::int32_t LightR = 100;
  std::int32_t LightG = 100;
  std::int32_t LightB = 100;
  std::int32_t LightAL = 100;
  std::int32_t BackR = 100;
  std::int32_t BackG = 100;
  std::int32_t BackB = 100;
  std::int32_t BackAL = 100;
  friend bool operator==(const BtgTrailer&, const BtgTrailer&) = default;
};

// Records built from the mesh store: X and Y convert exactly to Double, the rest is copied.
[[nodiscard]] BtgVertex VertexRecord(const mesh::VertexRow& row);
[[nodiscard]] BtgPolygon PolygonRecord(const mesh::PolygonRow& row);

// The bytes of each record as they stand in the file, the same on every host.
[[nodiscard]] HeaderBytes EncodeHeader(const BtgHeader& header);
[[nodiscard]] VertexBytes EncodeVertex(const BtgVertex& vertex);
[[nodiscard]] PolygonBytes EncodePolygon(const BtgPolygon& polygon);
[[nodiscard]] TrailerBytes EncodeTrailer(const BtgTrailer& trailer);

// Where the records lie in a file of V vertex and P polygon records, as offsets from 0. The
// first vertex record starts 24 bytes after the header; the trailer starts 4 bytes before the
// end of the last record, over that record's zero tail (or over offsets 84 to 87 when V = P = 0).
inline constexpr std::int64_t kHeaderOffset = 0;
inline constexpr std::int64_t kFirstVertexOffset = 88;

[[nodiscard]] constexpr std::int64_t VertexOffset(std::int64_t i) { return 88 + 40 * i; }
[[nodiscard]] constexpr std::int64_t PolygonOffset(std::int64_t vertices, std::int64_t j) {
  return 88 + 40 * vertices + 16 * j;
}
[[nodiscard]] constexpr std::int64_t TrailerOffset(std::int64_t vertices, std::int64_t polygons) {
  return 84 + 40 * vertices + 16 * polygons;
}
[[nodiscard]] constexpr std::int64_t FileLength(std::int64_t vertices, std::int64_t polygons) {
  return 140 + 40 * vertices + 16 * polygons;
}

static_assert(TrailerOffset(0, 0) + static_cast<std::int64_t>(kTrailerSize) == FileLength(0, 0));
static_assert(PolygonOffset(3, 0) == VertexOffset(3));
static_assert(TrailerOffset(2, 5) == PolygonOffset(2, 5) - 4);

}  // namespace skyloom::btg
