#pragma once

#include <span>

namespace skyloom::picture {

// The orientation tag (0x0112) of IFD0 in an EXIF block, the bytes that follow "Exif\0\0" in an APP1
// segment: 1 upright, 2 mirrored left to right, 3 turned half round, 4 mirrored top to bottom,
// 5 transposed, 6 to be turned a quarter clockwise, 7 transversed, 8 to be turned a quarter anticlockwise.
// A block that is malformed, or has no valid tag, gives 1. Never reads outside `tiff`.
[[nodiscard]] int ExifOrientation(std::span<const unsigned char> tiff);

}  // namespace skyloom::picture
