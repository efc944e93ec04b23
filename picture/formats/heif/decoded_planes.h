#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "picture/pipeline/ycbcr_to_rgb.h"

namespace skyloom::picture {

// The planes of a picture as its codec decoded them (luma and chroma at their own resolutions, or luma
// alone), read where the codec's picture keeps them, which `owner` keeps alive.
struct DecodedPlanes {
  struct Plane {
    const std::uint8_t* samples = nullptr;
    std::ptrdiff_t stride = 0;  // bytes from one row to the next
    int width = 0;              // in samples
    int height = 0;
  };
  int width = 0;  // of the picture, in pixels: the luma plane's size
  int height = 0;
  int bits = 8;  // of every plane: 8 in a byte, 9 to 16 in two
  bool grey = false;
  int chroma_shift_x = 0;  // a chroma sample stands for 1 << shift_x pixels across and 1 << shift_y down
  int chroma_shift_y = 0;
  Plane planes[3];  // Y, Cb, Cr; only Y for grey
  // The colour description the coded sequence gives, when it gives one.
  std::optional<YCbCrEncoding> stream_encoding;
  std::shared_ptr<void> owner;
};

}  // namespace skyloom::picture
