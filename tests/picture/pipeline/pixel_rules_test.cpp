/*
 * Checks the integer scaling of samples to 8 bits, and of colours by their alpha over black,
 * against hand-worked values and floating-point quotients.
 */
#include "picture/pipeline/pixel_rules.h"

#include <cmath>

#include <gtest/gtest.h>

namespace skyloom::picture {
namespace {

// Worked values: the 5-bit white of a 5-6-5 BMP is 255, not 248; 16-bit mid-grey rounds.
TEST(PixelRules, ScalesEveryDepthByRounding) {
  EXPECT_EQ(ScaleBits(31, 5), 255);
  EXPECT_EQ(ScaleBits(63, 6), 255);
  EXPECT_EQ(ScaleBits(16, 5), 132);  // 16 x 255 / 31 = 131.6
  EXPECT_EQ(ScaleBits(32768, 16), 128);  // 127.502
  EXPECT_EQ(ScaleBits(32767, 16), 127);  // 127.498
  EXPECT_EQ(ScaleBits(1, 1), 255);
  EXPECT_EQ(ScaleChannel(50, 100), 128);  // 127.5 exactly: halves round up
  EXPECT_EQ(ScaleChannel(7, 1000), 2);    // 1.785
}

TEST(PixelRules, ScaleMatchesTheExactQuotientForEveryDepth) {
  for (int bits = 1; bits <= 16; ++bits) {
    const std::uint32_t max = (1u << bits) - 1;
    // Up to 9 bits the step is 1 and every value is tried; at 16 bits it is 1 + 65535 / 997 = 66,
    // which keeps the loop under a thousand values.
    for (std::uint32_t v = 0; v <= max; v += 1 + max / 997) {
      EXPECT_EQ(ScaleBits(v, bits), static_cast<int>(std::floor(v * 255.0 / max + 0.5))) << bits << " " << v;
    }
  }
}

TEST(PixelRules, CompositesOverBlackByRounding) {
  for (int c = 0; c < 256; ++c) {
    for (int a = 0; a < 256; ++a) {
      // A product over 255 cannot end in exactly one half, since 255 is odd, so how lround treats
      // ties does not matter.
      ASSERT_EQ(OverBlack(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(a)),
                static_cast<int>(std::lround(c * a / 255.0)))
          << c << " " << a;
    }
  }
}

}  // namespace
}  // namespace skyloom::picture
