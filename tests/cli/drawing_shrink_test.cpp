#include "cli/drawing_shrink.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace skyloom::cli {
namespace {

struct ShrinkCase {
  std::string name;
  QSize from, to;
};
SKYLOOM_PRINT_CASE_BY_NAME(ShrinkCase)

class ShrinkDrawingTest : public ::testing::TestWithParam<ShrinkCase> {};

// Qt's smooth scaling is what render shrank its drawings with before; the pixels must not change.
TEST_P(ShrinkDrawingTest, GivesThePixelsOfQtsSmoothScaling) {
  const QSize from = GetParam().from;
  const QSize to = GetParam().to;
  // Noise in every bit of every channel, so that each weight and each rounding shows.
  QImage drawing(from, QImage::Format_RGB32);
  std::mt19937 random(static_cast<std::uint32_t>(from.width() * 7 + to.width()));
  for (int y = 0; y < from.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(drawing.scanLine(y));
    for (int x = 0; x < from.width(); ++x) row[x] = 0xff000000u | (random() & 0xffffff);
  }
  const QImage expected = drawing.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  ASSERT_EQ(expected.format(), QImage::Format_RGB32);

  std::vector<std::uint32_t> shrunk(static_cast<std::size_t>(to.width()) * to.height());
  ShrinkDrawing({reinterpret_cast<std::uint32_t*>(drawing.bits()), from.width(), from.height()},
                {shrunk.data(), to.width(), to.height()});
  for (int y = 0; y < to.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(expected.constScanLine(y));
    for (int x = 0; x < to.width(); ++x) {
      ASSERT_EQ(shrunk[static_cast<std::size_t>(y) * to.width() + x], row[x]) << "at " << x << ", " << y;
    }
  }
}

// The sizes --size makes: within the first scale, just above one and just below the next, between two.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ShrinkDrawingTest,
    ::testing::Values(ShrinkCase{"Thumbnail", {640, 480}, {256, 192}}, ShrinkCase{"Half", {640, 480}, {320, 240}},
                      ShrinkCase{"OddHeight", {640, 480}, {130, 98}}, ShrinkCase{"OnePixel", {640, 480}, {1, 1}},
                      ShrinkCase{"OnePixelLess", {640, 480}, {639, 479}},
                      ShrinkCase{"JustAboveOneScale", {1280, 960}, {641, 481}},
                      ShrinkCase{"BetweenScales", {1280, 960}, {1000, 750}},
                      ShrinkCase{"JustBelowTheNextScale", {1280, 960}, {1279, 959}},
                      ShrinkCase{"ThirdScale", {1920, 1440}, {1500, 1125}},
                      ShrinkCase{"EighthScale", {5120, 3840}, {4999, 3749}}),
    skyloom::testing::CaseName{});

}  // namespace
}  // namespace skyloom::cli
