#include "cli/shaded_span.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace skyloom::cli {
namespace {

// The row as the first drawing shaded it: every weight worked out with Edge, tested and blended pixel by
// pixel, rounded by the library.
void ShadeByTheBook(std::uint32_t* row, int begin, int end, const std::array<ShadedCorner, 3>& c, double area,
                    double y) {
  for (int px = begin; px <= end; ++px) {
    const double x = px + 0.5;
    const double w0 = Edge(c[1], c[2], x, y) / area;
    const double w1 = Edge(c[2], c[0], x, y) / area;
    const double w2 = Edge(c[0], c[1], x, y) / area;
    if (w0 < -kEdgeTolerance || w1 < -kEdgeTolerance || w2 < -kEdgeTolerance) continue;
    std::array<long, 3> rgb{};
    for (std::size_t k = 0; k < 3; ++k) {
      const double value = w0 * c[0].color[k] + w1 * c[1].color[k] + w2 * c[2].color[k];
      rgb[k] = std::clamp(std::lround(value), 0L, 255L);
    }
    row[px] = 0xff000000u | static_cast<std::uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
  }
}

TEST(RoundedChannelTest, RoundsAsTheLibraryDoes) {
  std::vector<double> values = {0.0,  -0.0, 0.5, 1.5,  2.5,   254.5, 255.0, 255.5, 1e9,  -1e9, 2147483648.0, 1e18,
                                0x1p63, -0x1p63, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (int whole = -2; whole <= 257; ++whole) values.push_back(whole + 0.5);
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> near(-3.0, 260.0);
  for (int i = 0; i < 100000; ++i) values.push_back(near(random));
  for (const double value : std::vector<double>(values)) {
    // The neighbours of each value: 0.49999999999999994, whose sum with a half rounds up to 1, among them.
    values.push_back(std::nextafter(value, -INFINITY));
    values.push_back(std::nextafter(value, INFINITY));
  }
  for (const double value : values) {
    EXPECT_EQ(RoundedChannel(value), static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L)))
        << "for " << value;
  }
}

// Triangles of every shape: ordinary ones across a row, slivers, tiny ones, huge ones, nearly flat ones far
// away whose weights are mostly rounding, with corner colours from 0 to 255.
std::array<ShadedCorner, 3> RandomTriangle(std::mt19937_64& random, int kind) {
  std::uniform_real_distribution<double> across(-100.0, 740.0);
  std::uniform_int_distribution<int> channel(0, 255);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::array<ShadedCorner, 3> c{};
  for (ShadedCorner& corner : c) {
    corner.x = across(random);
    corner.y = across(random);
    for (double& value : corner.color) value = channel(random);
  }
  switch (kind) {
    case 1:  // a sliver: the third corner close to the line of the other two
      c[2].x = (c[0].x + c[1].x) / 2 + 1e-3 * unit(random);
      c[2].y = (c[0].y + c[1].y) / 2 + 1e-3 * unit(random);
      break;
    case 2:  // tiny, about a pixel
      c[1].x = c[0].x + unit(random);
      c[1].y = c[0].y + unit(random);
      c[2].x = c[0].x + unit(random);
      c[2].y = c[0].y + unit(random);
      break;
    case 3:  // huge
      for (ShadedCorner& corner : c) {
        corner.x *= 1e6;
        corner.y *= 1e6;
      }
      break;
    case 4:  // nearly flat and far out, on a row of pixels
      c[0].x *= 1e12;
      c[1].x = c[0].x * (1 + 1e-15);
      c[2].x = -c[0].x;
      c[1].y = c[0].y + 1e-12;
      c[2].y = c[0].y - 1e-12;
      break;
    default:
      break;
  }
  return c;
}

TEST(ShadeSpanTest, ShadesEveryRowAsThePixelByPixelArithmetic) {
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int> step(-3, 3);
  constexpr int kWidth = 640;
  constexpr std::uint32_t kUntouched = 0x12345678;
  int shaded_rows = 0;
  for (int round = 0; round < 20000; ++round) {
    const auto c = RandomTriangle(random, round % 5);
    const double area = Edge(c[0], c[1], c[2].x, c[2].y);
    if (!std::isfinite(area) || area == 0.0) continue;
    // A row through the middle of the triangle, mostly; the row from its left corner on, or a span of up
    // to ten pixels about the middle.
    const double middle_x = (c[0].x + c[1].x + c[2].x) / 3;
    const double y = std::floor(std::clamp((c[0].y + c[1].y + c[2].y) / 3, -20.0, 500.0)) + 0.5 + step(random);
    const double left = std::min({c[0].x, c[1].x, c[2].x});
    const bool whole_row = round % 3 == 0;
    const int begin = static_cast<int>(
        std::clamp(std::floor(whole_row ? left : middle_x - round % 11 / 2) + step(random), 0.0, kWidth - 1.0));
    const int end = std::clamp(whole_row ? kWidth - 1 : begin + round % 11 - 1, -1, kWidth - 1);

    std::vector<std::uint32_t> expected(kWidth, kUntouched);
    ShadeByTheBook(expected.data(), begin, end, c, area, y);
    std::vector<std::uint32_t> by_pixel(kWidth, kUntouched);
    ShadeSpanByPixel(by_pixel.data(), begin, end, c, area, y);
    ASSERT_EQ(by_pixel, expected) << "round " << round;
    std::vector<std::uint32_t> shaded(kWidth, kUntouched);
    ShadeSpan(shaded.data(), begin, end, c, area, y);
    ASSERT_EQ(shaded, expected) << "round " << round;
    if (HasAvx2()) {
      std::vector<std::uint32_t> by_four(kWidth, kUntouched);
      ShadeSpanByFour(by_four.data(), begin, end, c, area, y);
      ASSERT_EQ(by_four, expected) << "round " << round;
    }
    if (expected != std::vector<std::uint32_t>(kWidth, kUntouched)) ++shaded_rows;
  }
  // The ordinary and the huge triangles shade their rows (slivers, tiny and flat ones seldom do); a test
  // of rows left untouched would show nothing.
  EXPECT_GT(shaded_rows, 3000);
}

}  // namespace
}  // namespace skyloom::cli
