#pragma once

#include <span>

namespace skyloom::picture {

// The EXIF orientation (1 to 8, see ExifOrientation) of the WebP `data`, from its EXIF chunk; 1 when it
// has none, or when the chunk or the file's chunk list is malformed. Never reads outside `data`.
[[nodiscard]] int WebpOrientation(std::span<const unsigned char> data);

}  // namespace skyloom::picture
