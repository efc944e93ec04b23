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

// Turns luma and chroma into red, green and blue the way libheif's own conversion turns a pixel: libheif's
// factors in single-precision floats, rounded half up and clipped at the samples' own depth. Given the
// averages of many pixels' samples, it gives the average of their colours, rounded, wherever none of those
// colours lies outside the range and is clipped.
class YCbCrToRgb {
 public:
  // Matrices 0 (the planes hold G, B and R) and the Kr/Kb matrices 1, 2, 4, 5, 6, 7, 9 and 10; 2 is read
  // as 6. Null for others (YCgCo, the constant-luminance, chromaticity-derived and ICtCp matrices), and
  // for `bits` outside 8-16.
  [[nodiscard]] static std::optional<YCbCrToRgb> For(YCbCrEncoding encoding, int bits);

  struct Rgb {
    int red;
    int green;
    int blue;
  };
  // The colour of `luma`, `cb` and `cr`, samples (or averages of samples, not whole) at the depth given:
  // each channel 0 to 2^bits - 1, UnclippedColour rounded and clipped.
  [[nodiscard]] Rgb Convert(float luma, float cb, float cr) const;

  // The same colour before it is rounded and clipped, each channel at the depth, and possibly outside
  // 0 to 2^bits - 1.
  struct Colour {
    float red;
    float green;
    float blue;
  };
  [[nodiscard]] Colour UnclippedColour(float luma, float cb, float cr) const;

  // The luma that keeps every channel of UnclippedColour(luma, cb, cr) within 0 to 2^bits - 1: from low
  // to high; empty (low > high) when no luma does.
  struct LumaRange {
    float low;
    float high;
  };
  [[nodiscard]] LumaRange UnclippedLuma(float cb, float cr) const;

 private:
  bool gbr_ = false;  // the planes hold green, blue and red as they are
  bool full_range_ = true;
  int bits_ = 8;
  float red_from_cr_ = 0.0f;
  float green_from_cb_ = 0.0f;
  float green_from_cr_ = 0.0f;
  float blue_from_cb_ = 0.0f;
};

}  // namespace skyloom::picture
