#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "picture/pipeline/ycbcr_to_rgb.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

// One pixel's samples, or averages of samples, and the colour they stand for at their depth, worked out by
// hand from the matrix.
struct ConversionCase {
  std::string name;
  YCbCrEncoding encoding;
  int bits;
  float luma;
  float cb;
  float cr;
  int red;
  int green;
  int blue;
};
SKYLOOM_PRINT_CASE_BY_NAME(ConversionCase)

class YCbCrToRgbTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(YCbCrToRgbTest, SamplesGiveTheColourOfTheirMatrix) {
  const ConversionCase& row = GetParam();
  const std::optional<YCbCrToRgb> converter = YCbCrToRgb::For(row.encoding, row.bits);
  ASSERT_TRUE(converter.has_value());
  const YCbCrToRgb::Rgb rgb = converter->Convert(row.luma, row.cb, row.cr);
  EXPECT_EQ(rgb.red, row.red);
  EXPECT_EQ(rgb.green, row.green);
  EXPECT_EQ(rgb.blue, row.blue);
}

// BT.601: R = Y + 1.402 Cr', G = Y - 0.344136 Cb' - 0.714136 Cr', B = Y + 1.772 Cb' (Cb' = Cb - 128).
// BT.709: Kr 0.2126, Kb 0.0722, so R = Y + 1.5748 Cr', G = Y - 0.187324 Cb' - 0.468124 Cr', B = Y + 1.8556 Cb'.
INSTANTIATE_TEST_SUITE_P(
    Matrices, YCbCrToRgbTest,
    ::testing::Values(
        // 135 + 1.402 * 5 = 142.01; 135 - 4.13 - 3.57 = 127.30; 135 + 1.772 * 12 = 156.26.
        ConversionCase{"Bt601", {6, true}, 8, 135, 140, 133, 142, 127, 156},
        // Without a profile a picture is BT.601 too: matrix 2 is "unspecified".
        ConversionCase{"Unspecified", {2, true}, 8, 135, 140, 133, 142, 127, 156},
        // 100 + 1.5748 * 40 = 162.99; 100 + 3.75 - 18.72 = 85.02; 100 - 1.8556 * 20 = 62.89.
        ConversionCase{"Bt709", {1, true}, 8, 100, 108, 168, 163, 85, 63},
        // Averages are converted unrounded: 100.4 + 1.5748 * 40 = 163.39, 100.4 + 3.78 - 18.72 = 85.46 and
        // 100.4 - 1.8556 * 20.2 = 62.92; a half rounds up.
        ConversionCase{"Bt709Averages", {1, true}, 8, 100.4f, 107.8f, 168, 163, 85, 63},
        ConversionCase{"HalfUp", {6, true}, 8, 127.5f, 128, 128, 128, 128, 128},
        // Out of range both ways: 130 + 1.402 * 100 clips to 255, 130 - 1.772 * 100 to 0; 130 + 34.41 - 71.41 = 93.
        ConversionCase{"ClippedBothWays", {6, true}, 8, 130, 28, 228, 255, 93, 0},
        // Limited range: (235 - 16) * 1.1689 = 256.0 clips to white, (16 - 16) is black.
        ConversionCase{"LimitedWhite", {1, false}, 8, 235, 128, 128, 255, 255, 255},
        ConversionCase{"LimitedBlack", {1, false}, 8, 16, 128, 128, 0, 0, 0},
        // The planes hold G, B and R as they are.
        ConversionCase{"GreenBlueRed", {0, true}, 8, 0x22, 0x33, 0x11, 0x11, 0x22, 0x33},
        // Ten bits: the colour at ten bits, 512 mid grey, 1023 white, for ScaleBits to round to 8.
        ConversionCase{"TenBitGrey", {6, true}, 10, 512, 512, 512, 512, 512, 512},
        ConversionCase{"TenBitWhite", {9, true}, 10, 1023, 512, 512, 1023, 1023, 1023},
        // 64 + (940 - 64) * 1.1689 = 1088 clips to 1023.
        ConversionCase{"TenBitLimitedWhite", {1, false}, 10, 940, 512, 512, 1023, 1023, 1023}),
    testing::CaseName());

TEST(YCbCrToRgb, RefusesMatricesItDoesNotConvert) {
  for (const int matrix : {3, 8, 11, 12, 13, 14, 15}) {
    EXPECT_FALSE(YCbCrToRgb::For({matrix, true}, 8).has_value()) << "matrix " << matrix;
  }
  EXPECT_FALSE(YCbCrToRgb::For({6, true}, 7).has_value());
  EXPECT_FALSE(YCbCrToRgb::For({6, true}, 17).has_value());
}

}  // namespace
}  // namespace skyloom::picture
