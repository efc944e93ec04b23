/*
 * Cuts a noise picture into short runs of pixels, hands them to OrderedRows in a chosen order from
 * one or more threads, and checks the result against AreaResampler fed whole rows from the top.
 * Both get the same channel values, as floats from 0 to 1 for the pieces and as bytes for the
 * resampler. The threads are joined before the pixel count and the picture are read.
 */
#include "picture/formats/qimage_edge.h"
#include "picture/pipeline/ordered_rows.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "picture/pipeline/area_resampler.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

// Pieces of rows handed over in any order, from several threads, give the pixels of the area
// resampler fed the same rows top to bottom.
struct Piece {
  int x;
  int y;
  int count;
};

enum class Order { kTopFirst, kBottomFirst, kShuffled };

struct OrderCase {
  std::string name;
  Order order;
  int threads;
  PixelSize source;
};
SKYLOOM_PRINT_CASE_BY_NAME(OrderCase)

class OrderedRowsTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderedRowsTest, GiveThePixelsOfTheAreaResampler) {
  const PixelSize source = GetParam().source;
  const PixelSize target(640, 480);
  const QImage noise = testing::NoiseImage(source.width(), source.height());
  std::vector<float> floats;
  std::vector<unsigned char> bytes;
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); ++x) {
      for (const int channel : {qRed(noise.pixel(x, y)), qGreen(noise.pixel(x, y)), qBlue(noise.pixel(x, y))}) {
        floats.push_back(float(channel) / 255.0f);
        bytes.push_back(static_cast<unsigned char>(channel));
      }
    }
  }
  // The pieces start in top-first order. A row 150 wide gives 21 pieces of 7 and one of 3, so no
  // piece runs on into the next row.
  std::vector<Piece> pieces;
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); x += 7) pieces.push_back({x, y, std::min(7, source.width() - x)});
  }
  if (GetParam().order == Order::kBottomFirst) std::reverse(pieces.begin(), pieces.end());
  // The fixed seed repeats the same shuffle on every run.
  if (GetParam().order == Order::kShuffled) std::shuffle(pieces.begin(), pieces.end(), std::mt19937(25));

  OrderedRows rows(source, Transformation::kNone, {});
  ASSERT_TRUE(rows.IsValid());
  std::vector<std::thread> threads;
  for (int thread = 0; thread < GetParam().threads; ++thread) {
    // The thread number is copied because the loop goes on changing it; what is captured by
    // reference outlives the join.
    threads.emplace_back([&, thread] {
      // Of four threads, number 1 takes pieces 1, 5, 9 and so on, so each piece is handed over
      // exactly once without a shared counter.
      for (std::size_t index = std::size_t(thread); index < pieces.size(); index += std::size_t(GetParam().threads)) {
        const Piece& piece = pieces[index];
        EXPECT_TRUE(rows.AddPiece(piece.x, piece.y, piece.count, 3,
                                  &floats[(std::size_t(piece.y) * std::size_t(source.width()) + std::size_t(piece.x)) * 3]));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(rows.PixelsAdded(), qint64{source.width()} * source.height());
  const QImage ordered = ImageOf(rows.TakePicture());

  AreaResampler resampler(source, target, AreaResampler::kRgb);
  for (int y = 0; y < source.height(); ++y) resampler.AddRow(&bytes[std::size_t(y) * std::size_t(source.width()) * 3]);
  const QImage expected = ImageOf(resampler.TakePicture());
  // Counting gives one failure with a total instead of up to 307200 separate ones.
  int differing = 0;
  for (int y = 0; y < target.height(); ++y) {
    for (int x = 0; x < target.width(); ++x) differing += ordered.pixel(x, y) != expected.pixel(x, y);
  }
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Orders, OrderedRowsTest,
                         ::testing::Values(OrderCase{"TopFirstOneThread", Order::kTopFirst, 1, {150, 110}},
                                           OrderCase{"BottomFirstOneThread", Order::kBottomFirst, 1, {150, 110}},
                                           OrderCase{"ShuffledFourThreads", Order::kShuffled, 4, {150, 110}},
                                           OrderCase{"ShuffledFourThreadsEnlarged", Order::kShuffled, 4, {41, 29}}),
                         testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
