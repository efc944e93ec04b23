#pragma once

#include "mesh/raster_surface.h"
#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/raster.h"

namespace skyloom::picture {

// Makes `picture` (640 x 480 opaque pixels, as the picture loader gives it) the picture of `surface` and
// redraws the surface with it. The window and the command-line tool both go through here, so they sample
// the same pixels. A picture loaded for `samples` (area_rows.h) is only made at their rows, and the surface
// must only be read there; null for a picture made whole.
void SetSurfacePicture(mesh::RasterSurface& surface, const Raster& picture, const AreaSamples* samples);

}  // namespace skyloom::picture
