#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"

namespace skyloom::mesh {

// Walks the sampled grid strip by strip and writes every candidate triangle that has a
// non-black corner into PolygonTable from row 0 up. `n` is the number of vertices this run
// sampled (36 per grid row). Returns the number of accepted triangles, k; rows from k up keep the
// last rejected candidate or whatever an earlier run left there. Reads only R, G and B.
std::int32_t TriangulateGrid(MeshStore& store, std::int16_t n);

}  // namespace skyloom::mesh
