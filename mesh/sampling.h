#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"
#include "mesh/picture_and_grid.h"
#include "mesh/picture_surface.h"
#include "trace/trace_sink.h"

namespace skyloom::mesh {

// Where vertex offsets start on the surface: five pixels inside the picture area's corner.
[[nodiscard]] Point DrawOrigin(const PictureSurface& surface);

// Byte `which` of `color`: 0 red, 1 green, 2 blue; any other selector gives 0.
[[nodiscard]] std::int16_t ColorComponent(ColorValue color, std::int16_t which);

// Reads the 36 x 37 grid of samples from the surface, row by row from the top and left to right,
// marks each point black after reading it, writes VertexTable rows 0 to 1331 and appends five
// trace lines per sample. Returns the number of samples, 1332. Leaves the counts alone.
std::int16_t SampleGrid(MeshStore& store, PictureSurface& surface, trace::TraceSink& sampling_trace);

}  // namespace skyloom::mesh
