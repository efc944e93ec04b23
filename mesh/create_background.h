#pragma once

#include "mesh/mesh_store.h"
#include "mesh/picture_surface.h"
#include "mesh/wireframe_and_counts.h"
#include "trace/trace_sink.h"

namespace skyloom::mesh {

// The Create Background command: redraws the picture area so that marks of an earlier run are
// not sampled, samples the grid, triangulates it, draws the wireframe, shows the counters and only
// then stores VertexCount and PolygonCount. Repeated runs on one picture give identical tables.
void CreateBackground(MeshStore& store, PictureSurface& surface, trace::TraceSink& sampling_trace,
                      CounterBoxes& counters);

}  // namespace skyloom::mesh
