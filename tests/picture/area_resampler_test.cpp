#include "picture/area_resampler.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace skyloom::picture {
namespace {

// One row of grey levels stretched along its length; worked by hand.
struct ResampleCase {
  const char* name;
  std::vector<unsigned char> source;
  std::vector<int> expected;
};

void PrintTo(const ResampleCase& row, std::ostream* out) { *out << row.name; }

class AreaResamplerTest : public ::testing::TestWithParam<ResampleCase> {};

TEST_P(AreaResamplerTest, StretchesARowAsWorkedOut) {
  const ResampleCase& param = GetParam();
  AreaResampler resampler(QSize(int(param.source.size()), 1), QSize(int(param.expected.size()), 1),
                          AreaResampler::kGrey);
  ASSERT_TRUE(resampler.IsValid());
  resampler.AddRow(param.source.data());
  const QImage picture = resampler.TakePicture();
  ASSERT_EQ(picture.format(), QImage::Format_RGB32);
  for (int x = 0; x < int(param.expected.size()); ++x) {
    EXPECT_EQ(picture.pixel(x, 0), qRgb(param.expected[x], param.expected[x], param.expected[x])) << "at " << x;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AreaResamplerTest,
    ::testing::Values(
        // Each target pixel covers one and a half source pixels: (0 + 90 / 2) / 1.5 and (90 / 2 + 180) / 1.5.
        ResampleCase{"ShrinkByOneAndAHalf", {0, 90, 180}, {30, 150}},
        // Four into one: the plain mean.
        ResampleCase{"ShrinkToOne", {10, 20, 30, 40}, {25}},
        // Centres aligned: the source is sampled at 0 (clamped from -0.25), 0.25, 0.75 and 1 (from 1.25).
        ResampleCase{"EnlargeTwice", {0, 200}, {0, 50, 150, 200}}, ResampleCase{"SameSize", {7, 8, 9}, {7, 8, 9}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AreaResamplerLayoutTest, ColumnsAndRowsShrinkTogetherInEveryLayout) {
  // A 2 x 2 picture into one pixel: the mean of each channel, whichever byte holds it.
  const unsigned char rgb[2][6] = {{10, 20, 30, 50, 60, 70}, {90, 100, 110, 130, 140, 150}};
  AreaResampler from_rgb(QSize(2, 2), QSize(1, 1), AreaResampler::kRgb);
  from_rgb.AddRow(rgb[0]);
  from_rgb.AddRow(rgb[1]);
  EXPECT_EQ(from_rgb.TakePicture().pixel(0, 0), qRgb(70, 80, 90));

  const QRgb argb[2][2] = {{qRgb(10, 20, 30), qRgb(50, 60, 70)}, {qRgb(90, 100, 110), qRgb(130, 140, 150)}};
  AreaResampler from_argb(QSize(2, 2), QSize(1, 1), AreaResampler::kQRgb);
  from_argb.AddRow(argb[0]);
  from_argb.AddRow(argb[1]);
  EXPECT_EQ(from_argb.TakePicture().pixel(0, 0), qRgb(70, 80, 90));
}

}  // namespace
}  // namespace skyloom::picture
