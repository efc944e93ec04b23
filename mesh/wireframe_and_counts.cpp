/*
 * Puts the finished mesh on the surface as lines and its two counts into text boxes, leaving the
 * mesh tables unchanged.
 */
#include "mesh/wireframe_and_counts.h"

#include "trace/number_text.h"
#include "mesh/sampling.h"

namespace skyloom::mesh {

void DrawWireframe(const MeshStore& store, PictureSurface& surface, std::int32_t k) {
  const Point origin = DrawOrigin(surface);
  // Vertex rows hold offsets from the origin used in sampling; adding the same origin puts corners
  // on the sampled points.
  auto corner = [&](std::int32_t vertex) {
    const VertexRow& row = store.VertexTable[vertex];
    return origin + Point{row.X, row.Y};
  };
  for (std::int32_t i = 0; i < k; ++i) {
    const PolygonRow& triangle = store.PolygonTable[i];
    const Point p0 = corner(triangle.V0);
    const Point p1 = corner(triangle.V1);
    const Point p2 = corner(triangle.V2);
    // An edge shared by two triangles is drawn twice, in the same colour.
    surface.DrawLine(p0, p1, kWireColor);
    surface.DrawLine(p1, p2, kWireColor);
    surface.DrawLine(p0, p2, kWireColor);
  }
}

void ShowCounts(CounterBoxes& boxes, std::int16_t n, std::int32_t k) {
  boxes.SetText(Counter::kVertices, trace::LabelledNumber("Vertices:", std::int64_t{n}));
  boxes.SetText(Counter::kPolygons, trace::LabelledNumber("Polygons:", std::int64_t{k}));
}

}  // namespace skyloom::mesh
