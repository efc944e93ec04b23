#include "mesh/triangulation.h"

#include "mesh/sampling.h"

namespace skyloom::mesh {
namespace {

bool IsNonBlack(const VertexRow& vertex) { return vertex.R != 0 || vertex.G != 0 || vertex.B != 0; }

// Accepted at the first non-black corner, examined in the order V0, V1, V2.
bool IsAccepted(const MeshStore& store, const PolygonRow& triangle) {
  return IsNonBlack(store.VertexTable[triangle.V0]) || IsNonBlack(store.VertexTable[triangle.V1]) ||
         IsNonBlack(store.VertexTable[triangle.V2]);
}

}  // namespace

std::int32_t TriangulateGrid(MeshStore& store, std::int16_t n) {
  std::int32_t row = 0;
  int column_counter = 1;  // the walked vertex's grid column + 1
  // Each candidate is written before it is tested; the row only advances when it is accepted.
  auto offer = [&](PolygonRow candidate) {
    store.PolygonTable[row] = candidate;
    if (IsAccepted(store, store.PolygonTable[row])) ++row;
  };
  for (std::int32_t v = 0; v <= n - GridDivisions - 2; ++v) {
    if (column_counter > 1) {
      offer({v + GridDivisions, v, v + GridDivisions + 1});
    }
    // Wrapping here keeps the right edge of the grid from being joined to the left edge.
    if (column_counter == GridDivisions + 1) {
      column_counter = 1;
      continue;
    }
    ++column_counter;
    offer({v, v + 1, v + GridDivisions + 1});
  }
  return row;
}

}  // namespace skyloom::mesh
