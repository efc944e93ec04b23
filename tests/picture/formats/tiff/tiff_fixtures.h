#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <vector>

namespace skyloom::testing {

// How a TIFF fixture is stored; the values are the tags' own (tiff.h).
struct TiffFixture {
  int width = 64;
  int height = 48;
  int samples = 3;
  int bits = 8;
  int photometric = 2;    // RGB
  int compression = 1;    // none
  int sample_format = 1;  // unsigned integers
  int extra = -1;         // the ExtraSamples value of the sample after the colours, or none
  bool separate_planes = false;
  int tile = 0;            // the side of square tiles, a multiple of 16, or 0 for strips
  int rows_per_strip = 0;  // 0: as libtiff chooses
  int orientation = 0;     // 0: no tag
  int predictor = 0;       // 0: no tag
  bool big_endian = false;
  std::vector<std::uint16_t> colour_map = {};  // a palette's: every red value, then every green, then blue
};

// Sample `sample` of the pixel at (x, y): an integer from 0 to 2^bits - 1, or for floating-point samples
// a number (1 is full); for 16-bit floating-point samples the bits of the half-precision number.
using TiffSampleValue = std::function<double(int x, int y, int sample)>;

// A TIFF file of one picture written by libtiff as `fixture` says, its samples `value`. A YCbCr picture
// in JPEG is given its samples as RGB, which libjpeg converts.
[[nodiscard]] QByteArray WriteTiff(const TiffFixture& fixture, const TiffSampleValue& value);

// Every sample a different value, from a hash of the pixel and the sample: `bits` wide.
[[nodiscard]] TiffSampleValue NoiseSamples(int bits);

}  // namespace skyloom::testing
