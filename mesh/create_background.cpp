/*
 * Runs the stages of one mesh build, passing the sample count n to the triangulation and its
 * result k to the wireframe. If a stage throws, the count assignments at the end are not reached.
 */
#include "mesh/create_background.h"

#include "mesh/sampling.h"
#include "mesh/triangulation.h"

namespace skyloom::mesh {

void CreateBackground(MeshStore& store, PictureSurface& surface, trace::TraceSink& sampling_trace,
                      CounterBoxes& counters) {
  surface.RedrawPicture();
  const std::int16_t n = SampleGrid(store, surface, sampling_trace);
  const std::int32_t k = TriangulateGrid(store, n);
  DrawWireframe(store, surface, k);
  ShowCounts(counters, n, k);
  store.VertexCount = n;
  store.PolygonCount = k;
}

}  // namespace skyloom::mesh
