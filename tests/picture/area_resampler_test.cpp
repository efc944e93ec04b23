#include "picture/area_resampler.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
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

// Whole grey pictures shrunk in both directions at once: every target pixel the exact mean of the source
// area it covers, each source pixel counted by the share of it inside, worked by hand.
struct AreaCase {
  const char* name;
  int source_width;
  std::vector<unsigned char> source;  // rows of source_width
  QSize target;
  std::vector<int> expected;  // rows of target.width()
};

void PrintTo(const AreaCase& row, std::ostream* out) { *out << row.name; }

class AreaMeanTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(AreaMeanTest, EveryPixelIsTheMeanOfItsArea) {
  const AreaCase& param = GetParam();
  const int height = int(param.source.size()) / param.source_width;
  AreaResampler resampler(QSize(param.source_width, height), param.target, AreaResampler::kGrey);
  ASSERT_TRUE(resampler.IsValid());
  for (int y = 0; y < height; ++y) resampler.AddRow(&param.source[std::size_t(y * param.source_width)]);
  const QImage picture = resampler.TakePicture();
  ASSERT_EQ(picture.size(), param.target);
  for (int y = 0; y < param.target.height(); ++y) {
    for (int x = 0; x < param.target.width(); ++x) {
      const int grey = param.expected[std::size_t(y * param.target.width() + x)];
      EXPECT_EQ(picture.pixel(x, y), qRgb(grey, grey, grey)) << "at " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, AreaMeanTest,
    ::testing::Values(
        // 2 x 2 blocks: (0 + 40 + 80 + 120) / 4 = 60, (100 + 100 + 60 + 20) / 4 = 70,
        // (10 + 10 + 30 + 50) / 4 = 25, (255 * 4) / 4 = 255.
        AreaCase{"HalfEachWay",
                 4,
                 {0, 40, 100, 100, 80, 120, 60, 20, 10, 10, 255, 255, 30, 50, 255, 255},
                 QSize(2, 2),
                 {60, 70, 25, 255}},
        // Each target pixel covers 1.5 x 1.5 source pixels: its corner pixel whole, the two edge pixels
        // half, the centre a quarter, over 2.25. Top left (90 + 0 / 2 + 0 / 2 + 90 / 4) / 2.25 = 50, top
        // right (180 + 22.5) / 2.25 = 90, bottom left (45 + 22.5) / 2.25 = 30, bottom right
        // (225 + 22.5) / 2.25 = 110.
        AreaCase{"OneAndAHalfEachWay", 3, {90, 0, 180, 0, 90, 0, 45, 0, 225}, QSize(2, 2), {50, 90, 30, 110}},
        // Six by two into three by one: pairs of columns over both rows, (10 + 20 + 30 + 40) / 4 = 25,
        // (200 + 100 + 0 + 100) / 4 = 100, (7 + 9 + 11 + 13) / 4 = 10.
        AreaCase{"ColumnPairsOverBothRows",
                 6,
                 {10, 20, 200, 100, 7, 9, 30, 40, 0, 100, 11, 13},
                 QSize(3, 1),
                 {25, 100, 10}},
        // Three rows into one, each row counted whole: (30 + 60 + 150) / 3 = 80 and (0 + 3 + 255) / 3 = 86.
        AreaCase{"RowsIntoOne", 2, {30, 0, 60, 3, 150, 255}, QSize(2, 1), {80, 86}}),
    [](const auto& row) { return std::string(row.param.name); });

// The loop for columns that do not shrink against the loop for any number of taps, on pictures of every
// layout: growing by whole and by broken factors, from one pixel, to widths that are and are not a multiple
// of four, one way growing and the other shrinking, and the same size.
struct LoopCase {
  const char* name;
  QSize source;
  QSize target;
};

void PrintTo(const LoopCase& row, std::ostream* out) { *out << row.name; }

class RowLoopTest : public ::testing::TestWithParam<LoopCase> {};

QImage Resampled(const LoopCase& param, AreaResampler::PixelLayout layout, AreaResampler::RowLoop loop) {
  AreaResampler resampler(param.source, param.target, layout, loop);
  EXPECT_TRUE(resampler.IsValid());
  const std::size_t row_bytes = std::size_t(param.source.width()) * std::size_t(layout.bytes_per_pixel);
  std::vector<unsigned char> row(row_bytes);
  unsigned state = 12345;
  for (int y = 0; y < param.source.height(); ++y) {
    // Every byte value, the extremes included, in an order with no pattern to hide a misplaced channel.
    for (unsigned char& byte : row) {
      state = state * 1103515245u + 12345u;
      byte = static_cast<unsigned char>(state >> 16);
    }
    resampler.AddRow(row.data());
  }
  return resampler.TakePicture();
}

TEST_P(RowLoopTest, BothLoopsGiveTheSameBytes) {
  const LoopCase& param = GetParam();
  for (const auto& [layout_name, layout] : {std::pair{"grey", AreaResampler::kGrey},
                                            std::pair{"RGB", AreaResampler::kRgb},
                                            std::pair{"QRgb", AreaResampler::kQRgb}}) {
    const QImage fitting = Resampled(param, layout, AreaResampler::RowLoop::kFitting);
    const QImage general = Resampled(param, layout, AreaResampler::RowLoop::kGeneral);
    ASSERT_EQ(fitting.size(), param.target);
    ASSERT_EQ(general.size(), param.target);
    for (int y = 0; y < param.target.height(); ++y) {
      const auto* fitting_row = reinterpret_cast<const QRgb*>(fitting.constScanLine(y));
      const auto* general_row = reinterpret_cast<const QRgb*>(general.constScanLine(y));
      for (int x = 0; x < param.target.width(); ++x) {
        ASSERT_EQ(fitting_row[x], general_row[x]) << layout_name << " at " << x << ", " << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RowLoopTest,
    ::testing::Values(LoopCase{"TenTimesToTheArea", QSize(64, 48), QSize(640, 480)},
                      LoopCase{"BrokenFactorToTheArea", QSize(63, 47), QSize(640, 480)},
                      LoopCase{"ToAnOddWidth", QSize(64, 5), QSize(641, 9)},
                      LoopCase{"ThreeToTen", QSize(3, 2), QSize(10, 7)},
                      LoopCase{"OnePixel", QSize(1, 1), QSize(640, 480)},
                      LoopCase{"OneColumn", QSize(1, 5), QSize(7, 3)},
                      LoopCase{"OneRow", QSize(100, 1), QSize(641, 3)},
                      LoopCase{"GrowingAcrossShrinkingDown", QSize(50, 300), QSize(640, 7)},
                      LoopCase{"SameWidth", QSize(64, 3), QSize(64, 11)},
                      LoopCase{"SameSize", QSize(13, 5), QSize(13, 5)}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace skyloom::picture
