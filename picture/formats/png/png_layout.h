#pragma once

#include <cstdint>
#include <span>

namespace skyloom::picture {

// What the chunk structure of a PNG file tells before anything is decoded.
struct PngLayout {
  bool has_header = false;  // the signature and a whole IHDR chunk were read
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 0;
  int color_type = 0;
  bool interlaced = false;
  int orientation = 1;  // from the first eXIf chunk, before or after the image data; see ExifOrientation
  std::uint64_t image_data_bytes = 0;  // the contents of the IDAT chunks the file holds, a cut last one too
  bool reaches_end = false;            // the chunks lead, each whole, to IEND
};

// Whether `data` starts with the PNG signature.
[[nodiscard]] bool LooksLikePng(std::span<const unsigned char> data);

// Reads IHDR and walks the chunks of `data` up to IEND for an eXIf chunk and the image data's length,
// stepping over every chunk's contents by its length. Never reads outside `data`; what is malformed is left for the decoder to report.
[[nodiscard]] PngLayout ReadPngLayout(std::span<const unsigned char> data);

}  // namespace skyloom::picture
