#include "picture/formats/qimage_edge.h"
#include "picture/pipeline/area_resampler.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"
#include "tests/support/resident_pages.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace skyloom::picture {

// Where the columns do not shrink, the resampler makes every target pixel with a loop made for two taps and
// copies a row that draws on the same source rows as the one above; the loop for any number of taps must
// give the same bytes.
class AreaResamplerLoops {
 public:
  static void UseGeneralLoop(AreaResampler& resampler) {
    resampler.pair_stretch_ = nullptr;
    resampler.copies_same_rows_ = false;
  }
};

namespace {

enum class Loop { kFitting, kGeneral };

// One row of grey levels stretched along its length; worked by hand.
struct ResampleCase {
  const char* name;
  std::vector<unsigned char> source;
  std::vector<int> expected;
};
SKYLOOM_PRINT_CASE_BY_NAME(ResampleCase)

class AreaResamplerTest : public ::testing::TestWithParam<ResampleCase> {};

TEST_P(AreaResamplerTest, StretchesARowAsWorkedOut) {
  const ResampleCase& param = GetParam();
  AreaResampler resampler(PixelSize(int(param.source.size()), 1), PixelSize(int(param.expected.size()), 1),
                          AreaResampler::kGrey);
  ASSERT_TRUE(resampler.IsValid());
  resampler.AddRow(param.source.data());
  const QImage picture = ImageOf(resampler.TakePicture());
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
    testing::CaseName());

TEST(AreaResamplerLayoutTest, ColumnsAndRowsShrinkTogetherInEveryLayout) {
  // A 2 x 2 picture into one pixel: the mean of each channel, whichever byte holds it.
  const unsigned char rgb[2][6] = {{10, 20, 30, 50, 60, 70}, {90, 100, 110, 130, 140, 150}};
  AreaResampler from_rgb(PixelSize(2, 2), PixelSize(1, 1), AreaResampler::kRgb);
  from_rgb.AddRow(rgb[0]);
  from_rgb.AddRow(rgb[1]);
  EXPECT_EQ(ImageOf(from_rgb.TakePicture()).pixel(0, 0), qRgb(70, 80, 90));

  const QRgb argb[2][2] = {{qRgb(10, 20, 30), qRgb(50, 60, 70)}, {qRgb(90, 100, 110), qRgb(130, 140, 150)}};
  AreaResampler from_argb(PixelSize(2, 2), PixelSize(1, 1), AreaResampler::kPixel);
  from_argb.AddRow(argb[0]);
  from_argb.AddRow(argb[1]);
  EXPECT_EQ(ImageOf(from_argb.TakePicture()).pixel(0, 0), qRgb(70, 80, 90));
}

// Whole grey pictures shrunk in both directions at once: every target pixel the exact mean of the source
// area it covers, each source pixel counted by the share of it inside, worked by hand.
struct AreaCase {
  const char* name;
  int source_width;
  std::vector<unsigned char> source;  // rows of source_width
  PixelSize target;
  std::vector<int> expected;  // rows of target.width()
};
SKYLOOM_PRINT_CASE_BY_NAME(AreaCase)

class AreaMeanTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(AreaMeanTest, EveryPixelIsTheMeanOfItsArea) {
  const AreaCase& param = GetParam();
  const int height = int(param.source.size()) / param.source_width;
  AreaResampler resampler(PixelSize(param.source_width, height), param.target, AreaResampler::kGrey);
  ASSERT_TRUE(resampler.IsValid());
  for (int y = 0; y < height; ++y) resampler.AddRow(&param.source[std::size_t(y * param.source_width)]);
  const QImage picture = ImageOf(resampler.TakePicture());
  ASSERT_EQ(SizeOf(picture), param.target);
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
                 PixelSize(2, 2),
                 {60, 70, 25, 255}},
        // Each target pixel covers 1.5 x 1.5 source pixels: its corner pixel whole, the two edge pixels
        // half, the centre a quarter, over 2.25. Top left (90 + 0 / 2 + 0 / 2 + 90 / 4) / 2.25 = 50, top
        // right (180 + 22.5) / 2.25 = 90, bottom left (45 + 22.5) / 2.25 = 30, bottom right
        // (225 + 22.5) / 2.25 = 110.
        AreaCase{"OneAndAHalfEachWay", 3, {90, 0, 180, 0, 90, 0, 45, 0, 225}, PixelSize(2, 2), {50, 90, 30, 110}},
        // Six by two into three by one: pairs of columns over both rows, (10 + 20 + 30 + 40) / 4 = 25,
        // (200 + 100 + 0 + 100) / 4 = 100, (7 + 9 + 11 + 13) / 4 = 10.
        AreaCase{"ColumnPairsOverBothRows",
                 6,
                 {10, 20, 200, 100, 7, 9, 30, 40, 0, 100, 11, 13},
                 PixelSize(3, 1),
                 {25, 100, 10}},
        // Three rows into one, each row counted whole: (30 + 60 + 150) / 3 = 80 and (0 + 3 + 255) / 3 = 86.
        AreaCase{"RowsIntoOne", 2, {30, 0, 60, 3, 150, 255}, PixelSize(2, 1), {80, 86}}),
    testing::CaseName());

// The loop for columns that do not shrink against the loop for any number of taps, on pictures of every
// layout: growing by whole and by broken factors, from one pixel, to widths that are and are not a multiple
// of four, one way growing and the other shrinking, and the same size.
struct LoopCase {
  const char* name;
  PixelSize source;
  PixelSize target;
};
SKYLOOM_PRINT_CASE_BY_NAME(LoopCase)

class RowLoopTest : public ::testing::TestWithParam<LoopCase> {};

QImage Resampled(const LoopCase& param, AreaResampler::PixelLayout layout, Loop loop) {
  AreaResampler resampler(param.source, param.target, layout);
  if (loop == Loop::kGeneral) AreaResamplerLoops::UseGeneralLoop(resampler);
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
  return ImageOf(resampler.TakePicture());
}

// Every byte value in an order with no pattern, the same for every row index each time.
void FillRow(std::vector<unsigned char>& row, int y) {
  unsigned state = 12345u + unsigned(y) * 7919u;
  for (unsigned char& byte : row) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<unsigned char>(state >> 16);
  }
}

TEST_P(RowLoopTest, BothLoopsGiveTheSameBytes) {
  const LoopCase& param = GetParam();
  for (const auto& [layout_name, layout] : {std::pair{"grey", AreaResampler::kGrey},
                                            std::pair{"RGB", AreaResampler::kRgb},
                                            std::pair{"QRgb", AreaResampler::kPixel}}) {
    const QImage fitting = Resampled(param, layout, Loop::kFitting);
    const QImage general = Resampled(param, layout, Loop::kGeneral);
    ASSERT_EQ(SizeOf(fitting), param.target);
    ASSERT_EQ(SizeOf(general), param.target);
    for (int y = 0; y < param.target.height(); ++y) {
      const auto* fitting_row = reinterpret_cast<const QRgb*>(fitting.constScanLine(y));
      const auto* general_row = reinterpret_cast<const QRgb*>(general.constScanLine(y));
      for (int x = 0; x < param.target.width(); ++x) {
        ASSERT_EQ(fitting_row[x], general_row[x]) << layout_name << " at " << x << ", " << y;
      }
    }
  }
}

// Black rows handed over without their bytes, as a canvas around a picture is, give what rows of zeros
// give: the first and last third of the source here, around rows of every byte value.
TEST_P(RowLoopTest, BlackRowsGiveWhatRowsOfZerosGive) {
  const LoopCase& param = GetParam();
  for (const auto& [layout_name, layout] : {std::pair{"grey", AreaResampler::kGrey},
                                            std::pair{"QRgb", AreaResampler::kPixel}}) {
    AreaResampler added(param.source, param.target, layout);
    AreaResampler black(param.source, param.target, layout);
    ASSERT_TRUE(added.IsValid() && black.IsValid());
    const std::size_t row_bytes = std::size_t(param.source.width()) * std::size_t(layout.bytes_per_pixel);
    const std::vector<unsigned char> zeros(row_bytes, 0);
    std::vector<unsigned char> row(row_bytes);
    const int first = param.source.height() / 3;
    const int last = param.source.height() - param.source.height() / 3;
    for (int y = 0; y < param.source.height(); ++y) {
      if (y >= first && y < last) {
        FillRow(row, y);
        added.AddRow(row.data());
        black.AddRow(row.data());
      } else {
        added.AddRow(zeros.data());
        if (y == 0 || y == last) black.AddBlackRows(y == 0 ? first : param.source.height() - last);
      }
    }
    EXPECT_TRUE(ImageOf(added.TakePicture()) == ImageOf(black.TakePicture())) << layout_name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RowLoopTest,
    ::testing::Values(LoopCase{"TenTimesToTheArea", PixelSize(64, 48), PixelSize(640, 480)},
                      LoopCase{"BrokenFactorToTheArea", PixelSize(63, 47), PixelSize(640, 480)},
                      LoopCase{"ToAnOddWidth", PixelSize(64, 5), PixelSize(641, 9)},
                      LoopCase{"ThreeToTen", PixelSize(3, 2), PixelSize(10, 7)},
                      LoopCase{"OnePixel", PixelSize(1, 1), PixelSize(640, 480)},
                      LoopCase{"OneColumn", PixelSize(1, 5), PixelSize(7, 3)},
                      LoopCase{"OneRow", PixelSize(100, 1), PixelSize(641, 3)},
                      LoopCase{"GrowingAcrossShrinkingDown", PixelSize(50, 300), PixelSize(640, 7)},
                      LoopCase{"SameWidth", PixelSize(64, 3), PixelSize(64, 11)},
                      LoopCase{"SameSize", PixelSize(13, 5), PixelSize(13, 5)}),
    testing::CaseName());

// A grey column of two rows, 40 and 200, grown to eight, worked by hand: target row y samples the source
// at (y + 0.5) / 4 - 0.5, clamped to the rows there are, so rows 0 and 1 take row 0 alone, row 2 is
// 0.875 * 40 + 0.125 * 200 = 60, row 3 0.625 * 40 + 0.375 * 200 = 100, then 140 and 180, and rows 6 and
// 7 take row 1 alone.
struct MadeRowsCase {
  const char* name;
  std::vector<bool> made;
  std::vector<int> expected;  // -1 where the row is not made and reads as zero
};
SKYLOOM_PRINT_CASE_BY_NAME(MadeRowsCase)

class MadeRowsTest : public ::testing::TestWithParam<MadeRowsCase> {};

TEST_P(MadeRowsTest, MakesTheRowsAskedForAndLeavesTheOthersZero) {
  const MadeRowsCase& param = GetParam();
  AreaResampler resampler(PixelSize(1, 2), PixelSize(1, 8), AreaResampler::kGrey, TargetRows(param.made));
  ASSERT_TRUE(resampler.IsValid());
  const unsigned char rows[2] = {40, 200};
  for (const unsigned char& row : rows) resampler.AddRow(&row);
  const QImage picture = ImageOf(resampler.TakePicture());
  for (int y = 0; y < 8; ++y) {
    const int grey = param.expected[std::size_t(y)];
    // The stored pixel: pixel() would make a row that was never made opaque black.
    const QRgb stored = reinterpret_cast<const QRgb*>(picture.constScanLine(y))[0];
    EXPECT_EQ(stored, grey < 0 ? QRgb{0} : qRgb(grey, grey, grey)) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MadeRowsTest,
    ::testing::Values(
        MadeRowsCase{"Every", {true, true, true, true, true, true, true, true}, {40, 40, 60, 100, 140, 180, 200, 200}},
        // Row 1 draws on what row 0 does, and is made though row 0, which it could be copied from, is not.
        MadeRowsCase{"BelowOneNotMade", {false, true, false, false, false, false, false, true},
                     {-1, 40, -1, -1, -1, -1, -1, 200}},
        MadeRowsCase{"None", {false, false, false, false, false, false, false, false}, {-1, -1, -1, -1, -1, -1, -1, -1}}),
    testing::CaseName());

// Pictures resampled with only the sample rows of the area made, against the same pictures made whole:
// each made row the same bytes, every other row zero and its memory never touched, and the source rows
// that no made row draws on never asked for.
struct SomeRowsCase {
  const char* name;
  PixelSize source;
  PixelSize target;
  AreaResampler::PixelLayout layout;
  Loop loop;
};
SKYLOOM_PRINT_CASE_BY_NAME(SomeRowsCase)

class SomeRowsTest : public ::testing::TestWithParam<SomeRowsCase> {};

TEST_P(SomeRowsTest, MadeRowsAreAsWholeAndTheOthersUntouched) {
  const SomeRowsCase& param = GetParam();
  std::vector<bool> made(std::size_t(param.target.height()), false);
  for (int y = 5; y < param.target.height(); y += 13) made[std::size_t(y)] = true;
  AreaResampler whole(param.source, param.target, param.layout);
  AreaResampler some(param.source, param.target, param.layout, TargetRows(made));
  if (param.loop == Loop::kGeneral) {
    AreaResamplerLoops::UseGeneralLoop(whole);
    AreaResamplerLoops::UseGeneralLoop(some);
  }
  ASSERT_TRUE(whole.IsValid());
  ASSERT_TRUE(some.IsValid());
  std::vector<unsigned char> row(std::size_t(param.source.width()) * std::size_t(param.layout.bytes_per_pixel));
  // Runs of rows not needed are passed over at once, as a decoder that can skip rows does.
  int skipped = 0;
  int passing_over = 0;
  for (int y = 0; y < param.source.height(); ++y) {
    FillRow(row, y);
    EXPECT_TRUE(whole.NeedsNextRow());
    whole.AddRow(row.data());
    if (passing_over > 0) {
      --passing_over;
    } else if (some.NeedsNextRow()) {
      EXPECT_EQ(some.UnneededRowsAhead(), 0);
      some.AddRow(row.data());
    } else {
      const int run = some.UnneededRowsAhead();
      ASSERT_GT(run, 0);
      some.SkipRows(run);
      EXPECT_TRUE(some.NeedsNextRow() || y + run == param.source.height()) << "a run ends at a needed row";
      skipped += run;
      passing_over = run - 1;
    }
  }
  EXPECT_FALSE(some.NeedsNextRow());
  // Shrinking, most source rows are left out; growing, a source row feeds several target rows, some made.
  if (param.source.height() > 2 * param.target.height()) {
    EXPECT_GT(skipped, param.source.height() / 2);
  }
  const QImage whole_picture = ImageOf(whole.TakePicture());
  const QImage some_picture = ImageOf(some.TakePicture());
  ASSERT_EQ(SizeOf(some_picture), param.target);
  ASSERT_EQ(some_picture.format(), QImage::Format_RGB32);
  int unmade_from = 0;
  for (int y = 0; y < param.target.height(); ++y) {
    const auto* expected = reinterpret_cast<const QRgb*>(whole_picture.constScanLine(y));
    const auto* actual = reinterpret_cast<const QRgb*>(some_picture.constScanLine(y));
    if (!made[std::size_t(y)]) continue;
    // Checked before the rows are read below, which would map their pages.
    EXPECT_FALSE(skyloom::testing::AnyWholePageTouched(some_picture, unmade_from, y - 1))
        << "rows " << unmade_from << " to " << y - 1;
    unmade_from = y + 1;
    for (int x = 0; x < param.target.width(); ++x) ASSERT_EQ(actual[x], expected[x]) << "at " << x << ", " << y;
  }
  for (int y = 0; y < param.target.height(); ++y) {
    if (made[std::size_t(y)]) continue;
    const auto* actual = reinterpret_cast<const QRgb*>(some_picture.constScanLine(y));
    for (int x = 0; x < param.target.width(); ++x) ASSERT_EQ(actual[x], 0u) << "at " << x << ", " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SomeRowsTest,
    ::testing::Values(
        SomeRowsCase{"TinyGrown", PixelSize(64, 48), PixelSize(640, 480), AreaResampler::kRgb, Loop::kFitting},
        SomeRowsCase{"BrokenFactorGrown", PixelSize(63, 47), PixelSize(640, 480), AreaResampler::kPixel,
                     Loop::kFitting},
        SomeRowsCase{"Shrunk", PixelSize(2000, 1500), PixelSize(640, 480), AreaResampler::kRgb, Loop::kFitting},
        SomeRowsCase{"ShrunkDownGrownAcross", PixelSize(300, 1999), PixelSize(640, 480), AreaResampler::kGrey,
                     Loop::kFitting},
        SomeRowsCase{"SameSize", PixelSize(640, 480), PixelSize(640, 480), AreaResampler::kPixel, Loop::kFitting},
        SomeRowsCase{"TurnedAreaGeneralLoop", PixelSize(100, 90), PixelSize(480, 640), AreaResampler::kRgb,
                     Loop::kGeneral}),
    testing::CaseName());

// A plane keeps its averages unrounded: the same sums as a grey picture's, which rounds them.
TEST(AreaResamplerPlaneTest, KeepsTheAveragesThatAGreyPictureRounds) {
  // (0 + 40 + 80 + 121) / 4 = 60.25 and (100 + 101 + 60 + 20) / 4 = 70.25; 60 and 70 once rounded.
  const unsigned char rows[2][4] = {{0, 40, 100, 101}, {80, 121, 60, 20}};
  AreaResampler plane(PixelSize(4, 2), PixelSize(2, 1), AreaResampler::PlaneLayout{});
  AreaResampler grey(PixelSize(4, 2), PixelSize(2, 1), AreaResampler::kGrey);
  ASSERT_TRUE(plane.IsValid());
  for (const auto& row : rows) {
    plane.AddRow(row);
    grey.AddRow(row);
  }
  EXPECT_EQ(plane.TakePlane(), (std::vector<float>{60.25f, 70.25f}));
  const QImage rounded = ImageOf(grey.TakePicture());
  EXPECT_EQ(rounded.pixel(0, 0), qRgb(60, 60, 60));
  EXPECT_EQ(rounded.pixel(1, 0), qRgb(70, 70, 70));
}

// A plane whose samples each stand for several pixels, as chroma does, against the picture those pixels
// make with every sample repeated over them: the same averages, odd sizes, growing and one pixel included.
struct PlaneCase {
  const char* name;
  PixelSize pixels;
  PixelSize target;
  int shift_x;
  int shift_y;
};
SKYLOOM_PRINT_CASE_BY_NAME(PlaneCase)

class SubsampledPlaneTest : public ::testing::TestWithParam<PlaneCase> {};

// Sample `x`, `y` of a plane: every value of 16 bits in an order with no pattern.
std::uint16_t SampleAt(int x, int y) { return std::uint16_t((x * 40503u + y * 9973u + 12345u) * 2654435761u >> 16); }

TEST_P(SubsampledPlaneTest, ShrinksAsItsSamplesRepeatedOverTheirPixels) {
  const PlaneCase& param = GetParam();
  const int columns = (param.pixels.width() + (1 << param.shift_x) - 1) >> param.shift_x;
  const int rows = (param.pixels.height() + (1 << param.shift_y) - 1) >> param.shift_y;
  AreaResampler subsampled(param.pixels, param.target,
                           AreaResampler::PlaneLayout{AreaResampler::SampleType::kWord, param.shift_x, param.shift_y});
  AreaResampler repeated(param.pixels, param.target, AreaResampler::PlaneLayout{AreaResampler::SampleType::kFloat});
  ASSERT_TRUE(subsampled.IsValid());
  std::vector<std::uint16_t> samples(static_cast<std::size_t>(columns));
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) samples[std::size_t(x)] = SampleAt(x, y);
    subsampled.AddRow(samples.data());
  }
  std::vector<float> pixels(std::size_t(param.pixels.width()));
  for (int y = 0; y < param.pixels.height(); ++y) {
    for (int x = 0; x < param.pixels.width(); ++x) {
      pixels[std::size_t(x)] = float(SampleAt(x >> param.shift_x, y >> param.shift_y));
    }
    repeated.AddRow(pixels.data());
  }
  const std::vector<float> expected = repeated.TakePlane();
  const std::vector<float> actual = subsampled.TakePlane();
  ASSERT_EQ(actual.size(), std::size_t(param.target.area()));
  for (std::size_t index = 0; index < actual.size(); ++index) {
    // Summed in another order: within a float's rounding of values up to 65535.
    ASSERT_NEAR(actual[index], expected[index], 0.02f)
        << "at " << index % std::size_t(param.target.width()) << ", " << index / std::size_t(param.target.width());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Planes, SubsampledPlaneTest,
    ::testing::Values(PlaneCase{"Chroma420", PixelSize(400, 300), PixelSize(64, 48), 1, 1},
                      PlaneCase{"Chroma420OddSize", PixelSize(401, 299), PixelSize(64, 48), 1, 1},
                      PlaneCase{"Chroma422BrokenFactor", PixelSize(333, 250), PixelSize(100, 70), 1, 0},
                      PlaneCase{"Chroma420LessThanTwice", PixelSize(97, 61), PixelSize(64, 48), 1, 1},
                      PlaneCase{"Chroma420Grown", PixelSize(9, 7), PixelSize(64, 48), 1, 1},
                      PlaneCase{"Chroma420OnePixel", PixelSize(1, 1), PixelSize(3, 2), 1, 1},
                      PlaneCase{"Full", PixelSize(123, 45), PixelSize(64, 48), 0, 0}),
    testing::CaseName());

// Only the target rows asked for are made; the others stay zero.
TEST(AreaResamplerPlaneTest, MakesOnlyTheRowsAskedFor) {
  std::vector<bool> made(6, false);
  made[4] = true;
  AreaResampler plane(PixelSize(3, 12), PixelSize(1, 6), AreaResampler::PlaneLayout{}, TargetRows(made));
  ASSERT_TRUE(plane.IsValid());
  for (unsigned char row = 0; row < 12; ++row) {
    const unsigned char samples[3] = {row, row, row};
    if (plane.NeedsNextRow()) {
      plane.AddRow(samples);
    } else {
      plane.SkipRow();
    }
  }
  // Rows 8 and 9 make target row 4.
  EXPECT_EQ(plane.TakePlane(), (std::vector<float>{0, 0, 0, 0, 8.5f, 0}));
}

}  // namespace
}  // namespace skyloom::picture
