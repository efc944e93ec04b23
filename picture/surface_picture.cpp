#include "picture/surface_picture.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace skyloom::picture {

void SetSurfacePicture(mesh::RasterSurface& surface, const QImage& picture) {
  // RGB32 holds 0xFFRRGGBB pixels, the surface's own layout.
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  Q_ASSERT(rgb.width() == mesh::kPictureWidth && rgb.height() == mesh::kPictureHeight);
  std::vector<mesh::RasterSurface::Pixel> pixels(std::size_t{mesh::kPictureWidth} * mesh::kPictureHeight);
  for (int y = 0; y < mesh::kPictureHeight; ++y) {
    const auto* row = reinterpret_cast<const mesh::RasterSurface::Pixel*>(rgb.constScanLine(y));
    std::copy(row, row + mesh::kPictureWidth, pixels.begin() + std::ptrdiff_t{y} * mesh::kPictureWidth);
  }
  surface.SetPicture(pixels);
}

}  // namespace skyloom::picture
