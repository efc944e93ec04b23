#pragma once

#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/orientation.h"
#include "picture/pipeline/raster.h"

namespace skyloom::picture {

// How a picture of other proportions than the area's is fitted to it.
enum class Fit {
  kStretch,  // the whole picture, stretched to the area without keeping its proportions
  kCrop,     // the middle of the picture at its own proportions, filling the area
  kPad,      // the whole picture at its own proportions, centred over black
};

// What a caller asks of the area a picture is loaded into.
struct AreaRequest {
  // The pixels of the area the caller reads, or null when it reads them all (a window showing the area).
  const AreaSamples* samples = nullptr;
  Fit fit = Fit::kStretch;
};

// A rectangle of pixels: its top left corner and its size.
struct PixelRect {
  int left = 0;
  int top = 0;
  PixelSize size;

  friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Which part of a source picture is shown where in a target picture: `source` within the source is
// stretched over `target` within the target, and the rest of the target is black.
struct Placement {
  PixelRect source;
  PixelRect target;
};

// The size a picture stored with `transformation` must be stretched to so that it fills the area once
// turned upright: the area's size, with width and height swapped for a quarter turn.
[[nodiscard]] PixelSize StoredAreaSize(Transformation transformation);

// Where a picture of `source` pixels as stored, turned upright by `transformation`, goes in the stored area
// (StoredAreaSize) for `fit`: kStretch, the whole picture over the whole area; kCrop, the middle of the
// picture that has the area's proportions over the whole area; kPad, the whole picture over the middle of
// the area that has the picture's proportions. Worked out upright, where the middle is the middle the user
// sees, and carried back to the stored picture.
[[nodiscard]] Placement PlaceInArea(PixelSize source, Transformation transformation, Fit fit);

// For a picture drawn straight into the area, which has no pixels of its own to fit (a drawing): the area
// picture `stretched` of a picture `upright` in size fitted as `fit` asks instead, the same part of it shown
// in the same place as PlaceInArea puts it. Null without the memory.
[[nodiscard]] Raster RefitArea(const Raster& stretched, PixelSize upright, Fit fit);

}  // namespace skyloom::picture
