#pragma once

#include <array>
#include <cstdint>

#include "cli/background_drawing.h"

namespace skyloom::cli {

// A polygon corner in drawing coordinates, with its colour (R, G, B) already clamped to 0 to 255.
struct ShadedCorner {
  double x = 0.0;
  double y = 0.0;
  std::array<double, 3> color{};
};
using ShadedTriangle = std::array<ShadedCorner, 3>;

// Centres that miss an edge by rounding alone still count as on it.
inline constexpr double kEdgeTolerance = 1e-9;

// Twice the signed area of (a, b, p): positive on one side of a-b, negative on the other.
[[nodiscard]] inline double Edge(const ShadedCorner& a, const ShadedCorner& b, double x, double y) {
  return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// A channel's value rounded half away from zero and clamped to 0 to 255, as std::clamp(std::lround(value),
// 0L, 255L) gives it, without the library call: std::lround gives LONG_MIN, clamped to 0, for NaN and for
// anything not within a long, 2^63 and above among them.
[[nodiscard]] std::uint32_t RoundedChannel(double value);

// RoundedChannel of four values at once, as ShadeTriangleByFour rounds them, for magnitudes below 1e9 (it
// leaves larger ones to RoundedChannel). With AVX2 only.
[[nodiscard]] std::array<std::uint32_t, 4> RoundChannelsByFour(const std::array<double, 4>& values);

// The pixels worth examining for a triangle: columns and rows from begin to end.
struct PixelBox {
  int x_begin, x_end, y_begin, y_end;
};

// Shades triangle `c` (whose Edge(c[0], c[1], c[2]) is `area`, finite and not zero) over the pixels of `box`
// within `pixels`. In each row only the span where each of the three weights, linear along the row, is
// not below the tolerance is examined, worked out per edge and widened by a pixel on either side so that
// rounding in the solving never drops a pixel. There the exact test decides: every pixel whose centre's
// three weights w0 = Edge(c1, c2) / area, w1 = Edge(c2, c0) / area and w2 = Edge(c0, c1) / area are none
// below -kEdgeTolerance takes the colour w0 * c0 + w1 * c1 + w2 * c2 of each channel, by RoundedChannel,
// as 0xffRRGGBB; the others are left as they are. Every double is computed as written here, in this
// order and without fused multiply-adds, so that the pixels are the same whichever of the functions below
// shades them.
void ShadeTriangle(PixelRows pixels, const ShadedTriangle& c, double area, PixelBox box);

// ShadeTriangle one pixel at a time, and four at a time with AVX2 (the machine must have it).
// ShadeTriangle picks the second where the processor has AVX2.
void ShadeTriangleByPixel(PixelRows pixels, const ShadedTriangle& c, double area, PixelBox box);
void ShadeTriangleByFour(PixelRows pixels, const ShadedTriangle& c, double area, PixelBox box);
[[nodiscard]] bool HasAvx2();

}  // namespace skyloom::cli
