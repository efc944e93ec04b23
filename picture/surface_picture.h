#pragma once

#include <QImage>

#include "mesh/raster_surface.h"

namespace skyloom::picture {

// Makes `picture` (640 x 480, as the picture loader gives it; any format) the picture of
// `surface` and redraws the surface with it. The window and the command-line tool both go
// through here, so they sample the same pixels. Inside an AreaRowsScope (area_rows.h) the picture is
// only made at the scope's rows, and the surface must only be read there.
void SetSurfacePicture(mesh::RasterSurface& surface, const QImage& picture);

}  // namespace skyloom::picture
