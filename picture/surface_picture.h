#pragma once

#include <QImage>

#include "mesh/raster_surface.h"

namespace skyloom::picture {

// Makes `picture` (640 x 480, as the picture loader gives it; any format) the picture of
// `surface` and redraws the surface with it. The window and the command-line tool both go
// through here, so they sample the same pixels.
void SetSurfacePicture(mesh::RasterSurface& surface, const QImage& picture);

}  // namespace skyloom::picture
