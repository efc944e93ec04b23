#pragma once

#include "mesh/raster_surface.h"

namespace skyloom::picture {

// Every picture is shown stretched to the picture area, whatever its own size and proportions.
inline constexpr int kAreaWidth = mesh::kPictureWidth;
inline constexpr int kAreaHeight = mesh::kPictureHeight;

}  // namespace skyloom::picture
