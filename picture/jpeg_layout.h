#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace skyloom::picture {

// What the marker structure of a JPEG stream tells before anything is decoded.
struct JpegLayout {
  struct Component {
    int horizontal_sampling = 1;
    int vertical_sampling = 1;
  };

  bool has_frame = false;  // a start-of-frame segment was read
  // The decoder must keep the DCT coefficients of the whole image: progressive coding, or a first scan
  // that does not carry every component.
  bool whole_image_coefficients = false;
  // The stream reaches its end-of-image marker after at least one scan. A stream that stops earlier has
  // lost its end; libjpeg would make up the rest of the picture.
  bool complete = false;
  int width = 0;
  int height = 0;
  std::vector<Component> components;
  int orientation = 1;  // from the first EXIF segment, see ExifOrientation
};

// Whether `data` starts like a JPEG stream: the start-of-image marker followed by another marker.
[[nodiscard]] bool LooksLikeJpeg(std::span<const unsigned char> data);

// Walks the segments and the entropy-coded data of `data` up to the end-of-image marker. Never reads
// outside `data`; what is malformed is left for the decoder to report.
[[nodiscard]] JpegLayout ReadJpegLayout(std::span<const unsigned char> data);

// Bytes the decoder allocates for the coefficients of the whole image when the layout needs them, else 0.
[[nodiscard]] std::int64_t WholeImageCoefficientBytes(const JpegLayout& layout);

}  // namespace skyloom::picture
