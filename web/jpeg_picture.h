#pragma once

#include <memory>
#include <span>
#include <string>
#include <variant>

#include "mesh/raster_surface.h"

namespace skyloom::web {

// A JPEG file decoded in the module by the desktop's JPEG decoder (libjpeg at the DCT scale the desktop
// chooses, the rows stretched by its resampler, turned upright by the file's EXIF orientation): the
// 640 x 480 picture, 0xFFRRGGBB, or the desktop's sentence that refuses the file. The memory it needs,
// `file` included, is checked against the desktop's limit before anything large is allocated.
[[nodiscard]] std::variant<std::shared_ptr<const mesh::RasterSurface::Pixel[]>, std::string> DecodeJpegFile(
    std::span<const unsigned char> file);

}  // namespace skyloom::web
