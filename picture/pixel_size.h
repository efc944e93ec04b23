/*
 * Carries a width and height as one comparable value, kept exactly as given, so zero or negative
 * sides are possible and empty() is the test for them.
 */
#pragma once

#include <cstdint>

namespace skyloom::picture {

// A size in pixels.
class PixelSize {
 public:
  constexpr PixelSize() = default;
  constexpr PixelSize(int width, int height) : width_(width), height_(height) {}

  [[nodiscard]] constexpr int width() const { return width_; }
  [[nodiscard]] constexpr int height() const { return height_; }
  // No pixels: either side 0 or less.
  [[nodiscard]] constexpr bool empty() const { return width_ <= 0 || height_ <= 0; }
  [[nodiscard]] constexpr PixelSize transposed() const { return {height_, width_}; }
  // One side is widened before multiplying: 50000 x 50000 gives 2500000000, which would overflow a
  // 32-bit int.
  [[nodiscard]] constexpr std::int64_t area() const { return std::int64_t{width_} * height_; }

  friend constexpr bool operator==(PixelSize, PixelSize) = default;

 private:
  int width_ = 0;
  int height_ = 0;
};

}  // namespace skyloom::picture
