#pragma once

#include <cstdint>
#include <optional>

namespace skyloom::picture {

// How the luma and chroma samples of a picture stand for colours: the matrix coefficients and range of
// its nclx colour profile (ITU-T H.273 numbering). Without a profile, a picture is read as BT.601 in full
// range, as libheif reads it.
struct YCbCrEncoding {
  int matrix_coefficients = 6;
  bool full_range = true;
};

// Turns rows of luma and chroma planes into 8-bit RGB the way libheif's own conversion does, so that a
// picture read from its planes shows libheif's colours: chroma taken from the nearest sample (no
// interpolation), libheif's factors in single-precision floats, rounded at the samples' own depth and
// then cut to 8 bits by dropping the low bits. Given the planes the decoder made, this is libheif's RGB in
// every sample of the 12 MP bench photographs. Planes that libheif made again from its own RGB have lost
// what its clipping to 0-255 took away: wherever a 2 x 2 block held a colour outside that range, their
// colours are not the decoded picture's.
class YCbCrToRgb {
 public:
  // Matrices 0 (the planes hold G, B and R) and the Kr/Kb matrices 1, 2, 4, 5, 6, 7, 9 and 10; 2 is read
  // as 6. Null for others (YCgCo, the constant-luminance, chromaticity-derived and ICtCp matrices), and
  // for `bits` outside 8-16.
  [[nodiscard]] static std::optional<YCbCrToRgb> For(YCbCrEncoding encoding, int bits);

  // One row of `width` pixels: the luma of each, and the chroma samples at x >> chroma_shift. Writes three
  // bytes (red, green, blue) a pixel to `rgb`.
  void ConvertRow(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int width,
                  int chroma_shift, std::uint8_t* rgb) const;
  void ConvertRow(const std::uint16_t* luma, const std::uint16_t* cb, const std::uint16_t* cr, int width,
                  int chroma_shift, std::uint8_t* rgb) const;

 private:
  template <typename Sample>
  void Convert(const Sample* luma, const Sample* cb, const Sample* cr, int width, int chroma_shift,
               std::uint8_t* rgb) const;

  bool gbr_ = false;  // the planes hold green, blue and red as they are
  bool full_range_ = true;
  int bits_ = 8;
  float red_from_cr_ = 0.0f;
  float green_from_cb_ = 0.0f;
  float green_from_cr_ = 0.0f;
  float blue_from_cb_ = 0.0f;
};

}  // namespace skyloom::picture
