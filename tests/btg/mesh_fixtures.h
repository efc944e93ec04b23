#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "btg/memory_sink.h"
#include "btg/writer.h"
#include "mesh/mesh_store.h"
#include "trace/trace_sink.h"

namespace skyloom::testing {

// A full mesh as Create Background leaves it on a picture without black areas: the 36 x 37
// sample grid (1332 vertices) and two triangles per grid cell (2520 polygons). The colours
// vary from vertex to vertex so that misplaced records show.
inline std::unique_ptr<mesh::MeshStore> FullMesh() {
  constexpr std::int32_t kColumns = 36;
  constexpr std::int32_t kRows = 37;
  auto store = std::make_unique<mesh::MeshStore>();
  for (std::int32_t i = 0; i < kColumns * kRows; ++i) {
    store->VertexTable[i] = mesh::VertexRow{.X = 18 * (i % kColumns),
                                            .Y = 13 * (i / kColumns),
                                            .R = 4 + (i * 7) % 252,
                                            .G = 4 + (i * 11) % 252,
                                            .B = 4 + (i * 13) % 252,
                                            .AL = 255,
                                            .BR = 255};
  }
  std::int32_t j = 0;
  for (std::int32_t row = 0; row + 1 < kRows; ++row) {
    for (std::int32_t column = 0; column + 1 < kColumns; ++column) {
      const std::int32_t a = row * kColumns + column;
      store->PolygonTable[j++] = mesh::PolygonRow{.V0 = a, .V1 = a + 1, .V2 = a + kColumns};
      store->PolygonTable[j++] = mesh::PolygonRow{.V0 = a + 1, .V1 = a + kColumns + 1, .V2 = a + kColumns};
    }
  }
  store->VertexCount = kColumns * kRows;
  store->PolygonCount = j;
  return store;
}

// Two vertices and one triangle, with a negative field so that both number forms show.
inline std::unique_ptr<mesh::MeshStore> SmallMesh() {
  auto store = std::make_unique<mesh::MeshStore>();
  store->VertexTable[0] = mesh::VertexRow{.X = 18, .Y = 13, .R = -1, .G = 0, .B = 200, .AL = 255, .BR = 255};
  store->VertexTable[1] = mesh::VertexRow{.X = 630, .Y = 468, .R = 4, .G = 5, .B = 6, .AL = 255, .BR = 255};
  store->PolygonTable[0] = mesh::PolygonRow{.V0 = 1, .V1 = 0, .V2 = 1};
  store->VertexCount = 2;
  store->PolygonCount = 1;
  return store;
}

// A mesh of `vertices` and `polygons` records whose fields differ from record to record.
// Precondition: vertices > 0 when polygons > 0.
inline std::unique_ptr<mesh::MeshStore> MeshOfSize(std::int32_t vertices, std::int32_t polygons) {
  auto store = std::make_unique<mesh::MeshStore>();
  for (std::int32_t i = 0; i < vertices; ++i) {
    store->VertexTable[i] = mesh::VertexRow{.X = 18 * i + 1, .Y = 13 * i + 2, .R = i + 3, .G = i + 4,
                                            .B = i + 5, .AL = 255, .BR = 255};
  }
  for (std::int32_t j = 0; j < polygons; ++j) {
    store->PolygonTable[j] = mesh::PolygonRow{
        .V0 = j % vertices, .V1 = (j + 1) % vertices, .V2 = (j + 2) % vertices};
  }
  store->VertexCount = vertices;
  store->PolygonCount = polygons;
  return store;
}

// A small mesh: the square (0, 0), (20, 0), (0, 10), (20, 10) with corners red, green, blue and
// white, split into two triangles (0, 1, 2) and (2, 1, 3). V = 4, P = 2.
inline void FillSquareMesh(mesh::MeshStore& store) {
  store.VertexTable[0] = {0, 0, 255, 0, 0, 255, 255};
  store.VertexTable[1] = {20, 0, 0, 255, 0, 255, 255};
  store.VertexTable[2] = {0, 10, 0, 0, 255, 255, 255};
  store.VertexTable[3] = {20, 10, 255, 255, 255, 255, 255};
  store.PolygonTable[0] = {0, 1, 2};
  store.PolygonTable[1] = {2, 1, 3};
  store.VertexCount = 4;
  store.PolygonCount = 2;
}

// The bytes the writer writes for the mesh of `store`.
inline std::vector<std::byte> BackgroundBytes(const mesh::MeshStore& store) {
  trace::DroppedLines trace;
  btg::MemorySink sink;
  EXPECT_TRUE(btg::WriteBackground(store, sink, trace).Complete());
  return sink.Bytes();
}

}  // namespace skyloom::testing
