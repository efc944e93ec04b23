#pragma once

#include <cstdint>
#include <span>

namespace skyloom::web {

// The picture formats the page reads; the browser decodes all but JPEG, which the module decodes.
enum class PictureFormat { kUnknown, kPng, kJpeg, kGif, kBmp };

// What a picture file's first bytes state before anything is decoded.
struct PictureHeader {
  PictureFormat format = PictureFormat::kUnknown;
  std::int64_t width = 0;   // 0 when the file does not state it
  std::int64_t height = 0;
  int orientation = 1;      // the EXIF orientation, 1 to 8, as the desktop reads it
  // The data stops before the picture's end: browsers show what there is, the desktop refuses it. For
  // a PNG; the JPEG decoder finds it in a JPEG.
  bool cut_short = false;
};

// Recognises the format from the content, as the desktop does, and reads the size and orientation.
// Never reads outside `data`.
[[nodiscard]] PictureHeader ReadPictureHeader(std::span<const unsigned char> data);

}  // namespace skyloom::web
