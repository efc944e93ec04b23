/*
 * Checks that a picture resampled from scattered pieces of rows does not depend on how it was cut,
 * on the order of the pieces or on the thread number each is added under. A noise picture is
 * turned into floats, cut into pieces and fed to a ParallelAreaResampler, whose threads must be
 * prepared before the first piece and whose picture is taken after the last. The result is then
 * compared with AreaResampler, which gets the same picture a row at a time. A second test uses
 * flat colours, so the expected pixels can be worked out by hand.
 */
#include "picture/parallel_area_resampler.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "picture/area_resampler.h"
#include "tests/picture/picture_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

// A picture cut into pieces of rows, as a multithreaded decoder hands them over.
struct Piece {
  int x;
  int y;
  int count;
};

// The last piece of a row is shorter when the width does not divide evenly: 131 pixels in sevens
// give 18 full pieces and one of 5 at x = 126. Together the pieces cover each pixel exactly once.
std::vector<Piece> Pieces(QSize size, int width) {
  std::vector<Piece> pieces;
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); x += width) pieces.push_back({x, y, std::min(width, size.width() - x)});
  }
  return pieces;
}

// The picture's pixels as floats from 0 to 1, `channels` a pixel.
std::vector<float> Floats(const QImage& picture, int channels) {
  std::vector<float> floats;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      floats.push_back(float(qRed(pixel)) / 255.0f);
      floats.push_back(float(qGreen(pixel)) / 255.0f);
      floats.push_back(float(qBlue(pixel)) / 255.0f);
      if (channels == 4) floats.push_back(float(qAlpha(pixel)) / 255.0f);
    }
  }
  return floats;
}

QImage Resample(const QImage& picture, QSize target, const std::vector<Piece>& pieces, int threads) {
  ParallelAreaResampler resampler(picture.size(), target);
  EXPECT_TRUE(resampler.IsValid());
  EXPECT_TRUE(resampler.PrepareThreads(threads));
  const std::vector<float> floats = Floats(picture, 3);
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    const Piece& piece = pieces[index];
    // The calls all come from the test's own thread; only the thread number rotates, so with three
    // threads pieces 0, 3 and 6 go to number 0. The offset counts floats: in a picture 131 wide,
    // the piece at x = 7, y = 1 starts at (131 + 7) * 3 = 414.
    resampler.AddPiece(int(index % std::size_t(threads)), piece.x, piece.y, piece.count, 3,
                       &floats[(std::size_t(piece.y) * std::size_t(picture.width()) + std::size_t(piece.x)) * 3]);
  }
  EXPECT_EQ(resampler.PixelsAdded(), qint64{picture.width()} * picture.height());
  return resampler.TakePicture();
}

// Alpha is not compared, and `other` must be at least as large as `one`, whose size sets the
// loops.
int LargestDifference(const QImage& one, const QImage& other) {
  int most = 0;
  for (int y = 0; y < one.height(); ++y) {
    for (int x = 0; x < one.width(); ++x) {
      const QRgb a = one.pixel(x, y);
      const QRgb b = other.pixel(x, y);
      most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    }
  }
  return most;
}

struct SizeCase {
  std::string name;
  QSize source;
  QSize target;
};
SKYLOOM_PRINT_CASE_BY_NAME(SizeCase)

class ParallelAreaResamplerTest : public ::testing::TestWithParam<SizeCase> {};

// Pieces in any order, from any thread, give the same picture, and it is the row-by-row resampler's
// picture but for rounding.
TEST_P(ParallelAreaResamplerTest, OrderOfPiecesChangesNothing) {
  const SizeCase& row = GetParam();
  const QImage picture = testing::NoiseImage(row.source.width(), row.source.height());
  const QImage in_order = Resample(picture, row.target, Pieces(row.source, 7), 1);
  // Cut in fives rather than sevens, so that the piece borders differ as well as the order; the
  // fixed seed keeps the order the same from run to run.
  std::vector<Piece> shuffled = Pieces(row.source, 5);
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(20240601u));
  EXPECT_EQ(Resample(picture, row.target, shuffled, 3), in_order);

  AreaResampler reference(row.source, row.target, AreaResampler::kQRgb);
  for (int y = 0; y < picture.height(); ++y) reference.AddRow(picture.constScanLine(y));
  EXPECT_LE(LargestDifference(in_order, reference.TakePicture()), 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ParallelAreaResamplerTest,
                         ::testing::Values(SizeCase{"Shrunk", {131, 97}, {40, 30}},
                                           SizeCase{"Enlarged", {23, 17}, {64, 48}},
                                           SizeCase{"ShrunkOneWayEnlargedTheOther", {150, 20}, {64, 48}},
                                           SizeCase{"SameSize", {32, 24}, {32, 24}}),
                         testing::CaseName{});

TEST(ParallelAreaResampler, FlatColoursComeOutExactlyAndTransparencyOverBlack) {
  // Left half opaque (0x11, 0x22, 0x33), right half white at alpha 128: 128 over black.
  const QSize source(101, 61);
  std::vector<float> floats;
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); ++x) {
      const bool left = x < 50;
      for (const int value : left ? std::vector<int>{0x11, 0x22, 0x33, 255} : std::vector<int>{255, 255, 255, 128}) {
        floats.push_back(float(value) / 255.0f);
      }
    }
  }
  ParallelAreaResampler resampler(source, QSize(20, 10));
  ASSERT_TRUE(resampler.PrepareThreads(2));
  for (int y = source.height() - 1; y >= 0; --y) {
    resampler.AddPiece(y % 2, 0, y, source.width(), 4, &floats[std::size_t(y) * std::size_t(source.width()) * 4]);
  }
  const QImage picture = resampler.TakePicture();
  // Each target column spans 101 / 20 = 5.05 source columns. Column 2 lies over 10.1 to 15.15 and
  // column 17 over 85.85 to 90.9, both well away from the colour border at 50, where the halves
  // mix.
  EXPECT_EQ(picture.pixel(2, 5), qRgb(0x11, 0x22, 0x33));
  EXPECT_EQ(picture.pixel(17, 5), qRgb(128, 128, 128));
}

}  // namespace
}  // namespace skyloom::picture
