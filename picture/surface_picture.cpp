#include "picture/surface_picture.h"

#include <QtGlobal>

#include <cstddef>
#include <memory>

namespace skyloom::picture {

void SetSurfacePicture(mesh::RasterSurface& surface, const Raster& picture, const AreaSamples* samples) {
  // A raster holds 0xFFRRGGBB pixels, the surface's own layout, in rows of 640 pixels one after the other
  // without padding, so the surface takes them as they are.
  Q_ASSERT(picture.Width() == mesh::kPictureWidth && picture.Height() == mesh::kPictureHeight);
  const Pixel* pixels = picture.Pixels();
  const std::size_t count = std::size_t{mesh::kPictureWidth} * mesh::kPictureHeight;
  // An opaque picture is shared, not copied: the surface holds a share of the raster's pixels, which
  // stay as they are for as long as it does (a raster's pixels are written only while it is made).
  // All alpha bytes at once: the AND of every pixel is worked out many pixels to an instruction,
  // where a search for the first transparent one goes pixel by pixel. A picture made for `samples` is only
  // made and ever read at their rows, so only they are looked at: the others are left untouched.
  Pixel every_bit_of_all = ~Pixel{0};
  for (int y = 0; y < mesh::kPictureHeight; ++y) {
    if (samples != nullptr && !samples->Has(y)) continue;
    const Pixel* row = pixels + std::size_t(y) * mesh::kPictureWidth;
    for (std::size_t x = 0; x < std::size_t{mesh::kPictureWidth}; ++x) every_bit_of_all &= row[x];
  }
  const bool opaque = every_bit_of_all >> 24 == 0xFFu;
  if (!opaque) {
    surface.SetPicture({pixels, count});
    return;
  }
  surface.SetSharedPicture(std::shared_ptr<const Pixel[]>(picture.SharedPixels()));
}

}  // namespace skyloom::picture
