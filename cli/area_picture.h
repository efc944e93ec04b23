#pragma once

#include <QImage>

#include "mesh/raster_surface.h"

namespace skyloom::cli {

// Makes `picture` (640 x 480, as the picture loader gives it; any format) the picture of
// `surface` and redraws the surface with it: the copy the main window's picture area makes of a
// loaded picture, so that the tool samples the same pixels as the window.
void SetAreaPicture(mesh::RasterSurface& surface, const QImage& picture);

}  // namespace skyloom::cli
