#pragma once

#include <cstdint>
#include <string_view>

#include "mesh/mesh_store.h"
#include "mesh/picture_and_grid.h"
#include "mesh/picture_surface.h"

namespace skyloom::mesh {

// The two counter boxes of the main window.
enum class Counter { kVertices, kPolygons };

class CounterBoxes {
 public:
  virtual ~CounterBoxes() = default;
  virtual void SetText(Counter box, std::string_view text) = 0;
};

// Draws PolygonTable rows 0 to k - 1 as three lines each (V0-V1, V1-V2, V0-V2) in the wire colour.
void DrawWireframe(const MeshStore& store, PictureSurface& surface, std::int32_t k);

// "Vertices: n" into the vertex box, then "Polygons: k" into the polygon box.
void ShowCounts(CounterBoxes& boxes, std::int16_t n, std::int32_t k);

}  // namespace skyloom::mesh
