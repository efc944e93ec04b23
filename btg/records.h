#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "mesh/mesh_store.h"

namespace skyloom::btg {

// The four records of a .BTG background file, each field as the file holds it. The layout of
// every field (offset, size, kind, name and the value Skyloom writes) is the table in
// btg/field_table.h; the structs start out zero, and WrittenHeader and WrittenTrailer give the
// records Skyloom writes.

inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::size_t kVertexSize = 40;
inline constexpr std::size_t kPolygonSize = 16;
inline constexpr std::size_t kTrailerSize = 56;

using HeaderBytes = std::array<std::byte, kHeaderSize>;
using VertexBytes = std::array<std::byte, kVertexSize>;
using PolygonBytes = std::array<std::byte, kPolygonSize>;
using TrailerBytes = std::array<std::byte, kTrailerSize>;

// The 64-byte header. Vertices and Polygons equal the numbers of records that follow, so they fix
// where every record lies. The fields without a name (AtN lies at offset N) hold fixed values that
// the game expects and the reader checks.
struct BtgHeader {
  std::int32_t At0 = 0;
  std::int32_t Vertices = 0;
  std::int32_t At8 = 0;
  std::int32_t Polygons = 0;
  std::int32_t At16 = 0;
  std::int32_t At20 = 0;
  float Zoom = 0.0F;
  std::int32_t At28 = 0;
  std::int32_t At32 = 0;
  std::int32_t At48 = 0;
  std::int32_t At52 = 0;
  std::int32_t At56 = 0;
  std::int32_t At60 = 0;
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
  double LightX = 0.0;
  double LightY = 0.0;
  std::int32_t LightR = 0;
  std::int32_t LightG = 0;
  std::int32_t LightB = 0;
  std::int32_t LightAL = 0;
  std::int32_t BackR = 0;
  std::int32_t BackG = 0;
  std::int32_t BackB = 0;
  std::int32_t BackAL = 0;
  friend bool operator==(const BtgTrailer&, const BtgTrailer&) = default;
};

// The header and trailer Skyloom writes: every fixed field holds its value from the field table.
[[nodiscard]] BtgHeader WrittenHeader(std::int32_t vertices, std::int32_t polygons);
[[nodiscard]] BtgTrailer WrittenTrailer();

// Records built from the mesh store: X and Y convert exactly to Double, the rest is copied.
[[nodiscard]] BtgVertex VertexRecord(const mesh::VertexRow& row);
[[nodiscard]] BtgPolygon PolygonRecord(const mesh::PolygonRow& row);

// The bytes of each record as they stand in the file, the same on every host.
[[nodiscard]] HeaderBytes EncodeHeader(const BtgHeader& header);
[[nodiscard]] VertexBytes EncodeVertex(const BtgVertex& vertex);
[[nodiscard]] PolygonBytes EncodePolygon(const BtgPolygon& polygon);
[[nodiscard]] TrailerBytes EncodeTrailer(const BtgTrailer& trailer);

// The records in bytes that hold one, whatever the values: the mirror of the encoders.
[[nodiscard]] BtgHeader DecodeHeader(std::span<const std::byte, kHeaderSize> bytes);
[[nodiscard]] BtgVertex DecodeVertex(std::span<const std::byte, kVertexSize> bytes);
[[nodiscard]] BtgPolygon DecodePolygon(std::span<const std::byte, kPolygonSize> bytes);
[[nodiscard]] BtgTrailer DecodeTrailer(std::span<const std::byte, kTrailerSize> bytes);

// Where the records lie in a file of V vertex and P polygon records, as offsets from 0. The
// first vertex record starts 24 bytes after the header; the trailer starts 4 bytes before the
// end of the last record, over that record's zero tail (or over offsets 84 to 87 when V = P = 0).
inline constexpr std::int64_t kHeaderOffset = 0;
inline constexpr std::int64_t kFirstVertexOffset = 88;
inline constexpr std::int64_t kTrailerOverlap = 4;

[[nodiscard]] constexpr std::int64_t VertexOffset(std::int64_t i) {
  return kFirstVertexOffset + static_cast<std::int64_t>(kVertexSize) * i;
}
[[nodiscard]] constexpr std::int64_t PolygonOffset(std::int64_t vertices, std::int64_t j) {
  return VertexOffset(vertices) + static_cast<std::int64_t>(kPolygonSize) * j;
}
[[nodiscard]] constexpr std::int64_t TrailerOffset(std::int64_t vertices, std::int64_t polygons) {
  return PolygonOffset(vertices, polygons) - kTrailerOverlap;
}
[[nodiscard]] constexpr std::int64_t FileLength(std::int64_t vertices, std::int64_t polygons) {
  return TrailerOffset(vertices, polygons) + static_cast<std::int64_t>(kTrailerSize);
}

static_assert(FileLength(0, 0) == 140);
static_assert(FileLength(1332, 2520) == 93740);
static_assert(TrailerOffset(0, 0) == 84 && VertexOffset(1) == 128 && PolygonOffset(2, 1) == 184);

}  // namespace skyloom::btg
