#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "btg/reader.h"
#include "cli/background_image.h"
#include "tests/support/case_name.h"

namespace skyloom::cli {
namespace {

btg::BtgVertex Vertex(double x, double y) { return btg::BtgVertex{x, y, 200, 150, 100, 255, 255}; }

// The mesh Skyloom makes of a picture with no black: 36 x 37 samples 18 and 13 pixels apart, two
// triangles a cell.
btg::BackgroundFile FullMesh() {
  btg::BackgroundFile file;
  constexpr int kColumns = 36;
  constexpr int kRows = 37;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) file.vertices.push_back(Vertex(18.0 * column, 13.0 * row));
  }
  for (int row = 0; row + 1 < kRows; ++row) {
    for (int column = 0; column + 1 < kColumns; ++column) {
      const std::int32_t corner = row * kColumns + column;
      file.polygons.push_back({corner, corner + 1, corner + kColumns});
      file.polygons.push_back({corner + 1, corner + kColumns + 1, corner + kColumns});
    }
  }
  return file;
}

// `count` triangles that each cover the whole drawing.
btg::BackgroundFile PiledFills(int count) {
  btg::BackgroundFile file;
  file.vertices = {Vertex(-10000, -10000), Vertex(100000, -10000), Vertex(-10000, 100000)};
  file.polygons.assign(std::size_t(count), btg::BtgPolygon{0, 1, 2});
  return file;
}

// The most polygons a file holds, each (0, 1, 0): nothing to fill, but three wires each, two of them
// across the whole drawing.
btg::BackgroundFile DegenerateWires() {
  btg::BackgroundFile file;
  file.vertices = {Vertex(-5, -5), Vertex(634, 474)};
  file.polygons.assign(100001, btg::BtgPolygon{0, 1, 0});
  return file;
}

struct WorkCase {
  std::string name;
  std::function<btg::BackgroundFile()> file;
  DrawingOptions options;
  bool within_limit;
};
SKYLOOM_PRINT_CASE_BY_NAME(WorkCase)

class DrawingWorkTest : public ::testing::TestWithParam<WorkCase> {};

TEST_P(DrawingWorkTest, KeepsTheDrawingWithinTheLimit) {
  EXPECT_EQ(DrawingWork(GetParam().file(), GetParam().options) <= kMostDrawingWork, GetParam().within_limit);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DrawingWorkTest,
    ::testing::Values(
        WorkCase{"SkyloomMeshAtTheLargestScaleWithWires", FullMesh, {8, Wireframe::kShown}, true},
        // 64 x 307 200 pixels: a second's filling at scale 1, 64 seconds' at scale 8.
        WorkCase{"PiledFillsAtScaleOne", [] { return PiledFills(64); }, {1, Wireframe::kHidden}, true},
        WorkCase{"PiledFillsAtTheLargestScale", [] { return PiledFills(64); }, {8, Wireframe::kHidden}, false},
        WorkCase{"TwoCoversAtTheLargestScale", [] { return PiledFills(2); }, {8, Wireframe::kHidden}, false},
        // 300 003 wires of up to 5112 pixels each.
        WorkCase{"DegenerateWiresAtTheLargestScale", DegenerateWires, {8, Wireframe::kShown}, false},
        WorkCase{"DegenerateWiresHidden", DegenerateWires, {8, Wireframe::kHidden}, true}),
    testing::CaseName());

// The count is an upper bound of what is drawn: every pixel a polygon or a wire sets was counted.
TEST(DrawingWorkTest, CountsAtLeastThePixelsDrawn) {
  btg::BackgroundFile file = FullMesh();
  file.polygons.push_back({0, 1, 0});  // wires only
  const DrawingOptions options{2, Wireframe::kShown};
  const QImage image = DrawBackgroundImage(file, options);
  ASSERT_FALSE(image.isNull());
  std::int64_t drawn = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) drawn += (row[x] & 0xFFFFFF) != 0 ? 1 : 0;
  }
  // The mesh spans 630 x 468 of the 640 x 480 pixels at scale 1, 1 179 360 at scale 2, and the wires
  // of its outer edges lie just beyond.
  EXPECT_GE(drawn, 1179360);
  EXPECT_GE(DrawingWork(file, options), drawn);
}

}  // namespace
}  // namespace skyloom::cli
