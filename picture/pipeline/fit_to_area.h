#pragma once

#include "picture/pipeline/orientation.h"
#include "picture/pipeline/raster.h"

namespace skyloom::picture {

// How a picture of other proportions than the area's is fitted to it.
enum class Fit {
  kStretch,  // the whole picture, stretched to the area without keeping its proportions
  kCrop,     // the middle of the picture at its own proportions, filling the area
  kPad,      // the whole picture at its own proportions, centred over black
};

// The size a picture stored with `transformation` must be stretched to so that it fills the area once
// turned upright: the area's size, with width and height swapped for a quarter turn.
[[nodiscard]] PixelSize StoredAreaSize(Transformation transformation);

// The area picture `stretched` (the whole picture stretched to the area) of a picture `upright` pixels in
// size once turned upright, fitted as `fit` asks instead: kStretch gives it back as it is; kCrop stretches
// the middle of it that has the picture's own proportions to the whole area; kPad shrinks it to the
// largest size of the picture's own proportions that fits the area and centres that over black. Null
// without the memory.
[[nodiscard]] Raster RefitArea(const Raster& stretched, PixelSize upright, Fit fit);

}  // namespace skyloom::picture
