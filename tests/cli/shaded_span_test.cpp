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

// The triangle as the first drawing shaded it: the span of each row solved edge by edge, and in it every
// weight worked out with Edge, tested and blended pixel by pixel, rounded by the library.
void ShadeByTheBook(PixelRows pixels, const ShadedTriangle& c, double area, PixelBox box) {
  for (int py = box.y_begin; py <= box.y_end; ++py) {
    const double y = py + 0.5;
    double low = box.x_begin;
    double high = box.x_end + 1.0;
    const auto limit = [&](const ShadedCorner& a, const ShadedCorner& b) {
      const double slope = -(b.y - a.y) / area;
      const double at_zero = ((b.x - a.x) * (y - a.y) + (b.y - a.y) * a.x) / area;
      if (slope > 0.0) {
        low = std::max(low, (-kEdgeTolerance - at_zero) / slope);
      } else if (slope < 0.0) {
        high = std::min(high, (-kEdgeTolerance - at_zero) / slope);
      } else if (at_zero < -kEdgeTolerance) {
        high = low - 2.0;
      }
    };
    limit(c[1], c[2]);
    limit(c[2], c[0]);
    limit(c[0], c[1]);
    if (!(low <= high)) continue;
    const int begin = static_cast<int>(std::max(double(box.x_begin), std::ceil(low - 0.5) - 1.0));
    const int end = static_cast<int>(std::min(double(box.x_end), std::floor(high - 0.5) + 1.0));
    std::uint32_t* row = pixels.Row(py);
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
    const auto expected = static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L));
    EXPECT_EQ(RoundedChannel(value), expected) << "for " << value;
    if (HasAvx2() && std::abs(value) < 1e9) {
      EXPECT_EQ(RoundChannelsByFour({value, value, value, value}), (std::array<std::uint32_t, 4>{expected, expected, expected, expected}))
          << "four at a time, for " << value;
    }
  }
}

// Triangles of every shape over a drawing of 96 x 72: ordinary ones, slivers, tiny ones, huge ones, nearly
// flat ones far away whose weights are mostly rounding, and ones with a level edge, with corner colours
// from 0 to 255.
constexpr int kWidth = 96;
constexpr int kHeight = 72;

ShadedTriangle RandomTriangle(std::mt19937_64& random, int kind) {
  std::uniform_real_distribution<double> across(-20.0, 116.0);
  std::uniform_int_distribution<int> channel(0, 255);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  ShadedTriangle c{};
  for (ShadedCorner& corner : c) {
    corner.x = across(random);
    corner.y = across(random) * 0.75;
    for (double& value : corner.color) value = channel(random);
  }
  switch (kind) {
    case 1:  // a sliver: the third corner close to the line of the other two
      c[2].x = (c[0].x + c[1].x) / 2 + 1e-3 * unit(random);
      c[2].y = (c[0].y + c[1].y) / 2 + 1e-3 * unit(random);
      break;
    case 2:  // tiny, about a pixel
      for (std::size_t k = 1; k < 3; ++k) {
        c[k].x = c[0].x + unit(random);
        c[k].y = c[0].y + unit(random);
      }
      break;
    case 3:  // huge
      for (ShadedCorner& corner : c) {
        corner.x = (corner.x - 48) * 1e6;
        corner.y = (corner.y - 36) * 1e6;
      }
      break;
    case 4:  // nearly flat and far out, across the drawing
      c[0].x *= 1e12;
      c[1].x = c[0].x * (1 + 1e-15);
      c[2].x = -c[0].x;
      c[1].y = c[0].y + 1e-12;
      c[2].y = c[0].y - 1e-12;
      break;
    case 5:  // a level edge, on a row of pixel centres or between them
      c[1].y = c[0].y = std::floor(c[0].y) + (unit(random) > 0 ? 0.5 : 0.0);
      break;

    default:
      break;
  }
  return c;
}

// The box the drawing examines, clipped to it, as background_drawing.cpp works it out.
PixelBox BoxOf(const ShadedTriangle& c) {
  const auto span = [](double low, double high, int size) {
    return std::pair<int, int>(static_cast<int>(std::clamp(std::ceil(low - 0.5), 0.0, double(size))),
                               static_cast<int>(std::clamp(std::floor(high - 0.5), -1.0, double(size - 1))));
  };
  const auto [x_begin, x_end] = span(std::min({c[0].x, c[1].x, c[2].x}), std::max({c[0].x, c[1].x, c[2].x}), kWidth);
  const auto [y_begin, y_end] = span(std::min({c[0].y, c[1].y, c[2].y}), std::max({c[0].y, c[1].y, c[2].y}), kHeight);
  return {x_begin, x_end, y_begin, y_end};
}

TEST(ShadeTriangleTest, ShadesAsThePixelByPixelArithmetic) {
  std::mt19937_64 random(11);
  constexpr std::uint32_t kUntouched = 0x12345678;
  const std::vector<std::uint32_t> untouched(kWidth * kHeight, kUntouched);
  int shaded = 0;
  for (int round = 0; round < 30000; ++round) {
    const ShadedTriangle c = RandomTriangle(random, round % 6);
    const double area = Edge(c[0], c[1], c[2].x, c[2].y);
    const PixelBox box = BoxOf(c);
    if (!std::isfinite(area) || area == 0.0 || box.x_begin > box.x_end || box.y_begin > box.y_end) continue;
    const auto shade = [&](auto how) {
      std::vector<std::uint32_t> pixels = untouched;
      how(PixelRows{pixels.data(), kWidth, kHeight}, c, area, box);
      return pixels;
    };
    const std::vector<std::uint32_t> expected = shade(ShadeByTheBook);
    ASSERT_EQ(shade(ShadeTriangleByPixel), expected) << "round " << round;
    ASSERT_EQ(shade(ShadeTriangle), expected) << "round " << round;
    if (HasAvx2()) {
      ASSERT_EQ(shade(ShadeTriangleByFour), expected) << "round " << round;
    }
    if (expected != untouched) ++shaded;
  }
  // A test of triangles that leave every pixel as it was would show nothing; slivers, tiny and flat ones
  // mostly do, the others shade.
  EXPECT_GT(shaded, 10000);
}

}  // namespace
}  // namespace skyloom::cli
