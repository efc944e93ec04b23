#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture/pipeline/ycbcr_to_rgb.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

// One pixel's samples, as stored, and the colour they stand for, worked out by hand from the matrix.
struct ConversionCase {
  std::string name;
  YCbCrEncoding encoding;
  int bits;
  std::uint16_t luma;
  std::uint16_t cb;
  std::uint16_t cr;
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};
SKYLOOM_PRINT_CASE_BY_NAME(ConversionCase)

class YCbCrToRgbTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(YCbCrToRgbTest, SamplesGiveTheColourOfTheirMatrix) {
  const ConversionCase& row = GetParam();
  const std::optional<YCbCrToRgb> converter = YCbCrToRgb::For(row.encoding, row.bits);
  ASSERT_TRUE(converter.has_value());
  std::uint8_t rgb[3] = {};
  if (row.bits > 8) {
    converter->ConvertRow(&row.luma, &row.cb, &row.cr, 1, 0, rgb);
  } else {
    const std::uint8_t luma = std::uint8_t(row.luma);
    const std::uint8_t cb = std::uint8_t(row.cb);
    const std::uint8_t cr = std::uint8_t(row.cr);
    converter->ConvertRow(&luma, &cb, &cr, 1, 0, rgb);
  }
  EXPECT_EQ(rgb[0], row.red);
  EXPECT_EQ(rgb[1], row.green);
  EXPECT_EQ(rgb[2], row.blue);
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
        // Out of range both ways: 130 + 1.402 * 100 clips to 255, 130 - 1.772 * 100 to 0; 130 + 34.41 - 71.41 = 93.
        ConversionCase{"ClippedBothWays", {6, true}, 8, 130, 28, 228, 255, 93, 0},
        // Limited range: (235 - 16) * 1.1689 = 256.0 clips to white, (16 - 16) is black.
        ConversionCase{"LimitedWhite", {1, false}, 8, 235, 128, 128, 255, 255, 255},
        ConversionCase{"LimitedBlack", {1, false}, 8, 16, 128, 128, 0, 0, 0},
        // The planes hold G, B and R as they are.
        ConversionCase{"GreenBlueRed", {0, true}, 8, 0x22, 0x33, 0x11, 0x11, 0x22, 0x33},
        // Ten bits: mid grey 512 is 128 once its two low bits are dropped; 1023 is white.
        ConversionCase{"TenBitGrey", {6, true}, 10, 512, 512, 512, 128, 128, 128},
        ConversionCase{"TenBitWhite", {9, true}, 10, 1023, 512, 512, 255, 255, 255}),
    testing::CaseName());

TEST(YCbCrToRgb, SubsampledChromaIsTakenFromTheNearestSample) {
  const std::optional<YCbCrToRgb> converter = YCbCrToRgb::For({0, true}, 8);
  ASSERT_TRUE(converter.has_value());
  // Four pixels, two chroma samples: each pair of pixels shares one.
  const std::vector<std::uint8_t> green = {10, 20, 30, 40};
  const std::vector<std::uint8_t> blue = {1, 2};
  const std::vector<std::uint8_t> red = {5, 6};
  std::vector<std::uint8_t> rgb(12);
  converter->ConvertRow(green.data(), blue.data(), red.data(), 4, 1, rgb.data());
  EXPECT_EQ(rgb, (std::vector<std::uint8_t>{5, 10, 1, 5, 20, 1, 6, 30, 2, 6, 40, 2}));
}

TEST(YCbCrToRgb, RefusesMatricesItDoesNotConvert) {
  for (const int matrix : {3, 8, 11, 12, 13, 14, 15}) {
    EXPECT_FALSE(YCbCrToRgb::For({matrix, true}, 8).has_value()) << "matrix " << matrix;
  }
  EXPECT_FALSE(YCbCrToRgb::For({6, true}, 7).has_value());
  EXPECT_FALSE(YCbCrToRgb::For({6, true}, 17).has_value());
}

}  // namespace
}  // namespace skyloom::picture
