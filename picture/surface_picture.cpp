#include "picture/surface_picture.h"

#include <cstddef>
#include <memory>
#include <utility>

#include "picture/pipeline/area_rows.h"

namespace skyloom::picture {

void SetSurfacePicture(mesh::RasterSurface& surface, const QImage& picture, const AreaSamples* samples) {
  // RGB32 holds 0xFFRRGGBB pixels, the surface's own layout, and its rows of 640 pixels lie one
  // after the other without padding, so the surface takes them as they are.
  QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  Q_ASSERT(rgb.width() == mesh::kPictureWidth && rgb.height() == mesh::kPictureHeight);
  Q_ASSERT(rgb.bytesPerLine() == qsizetype{mesh::kPictureWidth} * 4);
  const auto* pixels = reinterpret_cast<const Pixel*>(rgb.constBits());
  const std::size_t count = std::size_t{mesh::kPictureWidth} * mesh::kPictureHeight;
  // An opaque picture is shared, not copied: the surface holds a reference to the image's pixels, which
  // stay as they are for as long as it does (an image written through another reference is detached
  // from them first).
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
  surface.SetSharedPicture(std::shared_ptr<const Pixel[]>(pixels, [held = std::move(rgb)](const Pixel*) {}));
}

}  // namespace skyloom::picture
