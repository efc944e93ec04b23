#include "picture/surface_picture.h"

#include <cstddef>

namespace skyloom::picture {

void SetSurfacePicture(mesh::RasterSurface& surface, const QImage& picture) {
  // RGB32 holds 0xFFRRGGBB pixels, the surface's own layout, and its rows of 640 pixels lie one
  // after the other without padding, so the surface takes them as they are.
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  Q_ASSERT(rgb.width() == mesh::kPictureWidth && rgb.height() == mesh::kPictureHeight);
  Q_ASSERT(rgb.bytesPerLine() == qsizetype{mesh::kPictureWidth} * 4);
  surface.SetPicture({reinterpret_cast<const mesh::RasterSurface::Pixel*>(rgb.constBits()),
                      std::size_t{mesh::kPictureWidth} * mesh::kPictureHeight});
}

}  // namespace skyloom::picture
