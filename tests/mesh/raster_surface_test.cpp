/*
 * Checks the 640 x 480 in-memory drawing area: a picture is set, marks and lines are drawn over
 * it, and a redraw brings the picture back. Drawing and reading use client coordinates, offset by
 * the origin given to the constructor, while the picture and the displayed pixels are row-major
 * arrays indexed by y * 640 + x. The two sides also order their colour bytes differently, so
 * expected values are written in one form or the other depending on how they are read.
 */
#include "mesh/raster_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/fake_surface.h"

namespace skyloom::mesh {
namespace {

// Pixels are stored as 0xAARRGGBB and read back as 0x00BBGGRR, so 0xFF112233 becomes 0x332211. The
// last area pixel (639, 479) is at client (8 + 639, 104 + 479) = (647, 583), and one step further
// right reads as black.
TEST(RasterSurface, ShowsThePictureOneToOneInClientCoordinates) {
  std::vector<RasterSurface::Pixel> picture(640 * 480, 0xFF000000u);
  picture[0] = 0xFF112233u;            // area pixel (0, 0)
  picture[479 * 640 + 639] = 0xFFABCDEFu;  // area pixel (639, 479)
  RasterSurface surface({8, 104});
  surface.SetPicture(picture);
  EXPECT_EQ(surface.ReadPixel({8, 104}), 0x332211);  // red in the low byte
  EXPECT_EQ(surface.ReadPixel({647, 583}), 0xEFCDAB);
  EXPECT_EQ(surface.ReadPixel({7, 104}), kBlack);    // outside the area
  EXPECT_EQ(surface.ReadPixel({648, 583}), kBlack);
}

// A line includes both of its ends: rows 110 to 115 are coloured and row 116 still shows the
// picture.
TEST(RasterSurface, MarksLastUntilTheNextRedraw) {
  RasterSurface surface({8, 104});
  surface.SetPicture(std::vector<RasterSurface::Pixel>(640 * 480, 0xFFFFFFFFu));
  surface.SetPixelBlack({20, 120});
  surface.DrawLine({10, 110}, {10, 115}, 0x646464);
  surface.SetPixelBlack({-5, 3000});  // off the area: ignored
  EXPECT_EQ(surface.ReadPixel({20, 120}), kBlack);
  for (int y = 110; y <= 115; ++y) EXPECT_EQ(surface.ReadPixel({10, y}), 0x646464) << y;
  EXPECT_EQ(surface.ReadPixel({10, 116}), 0xFFFFFF);
  surface.RedrawPicture();
  EXPECT_EQ(surface.ReadPixel({20, 120}), 0xFFFFFF);
  EXPECT_EQ(surface.ReadPixel({10, 112}), 0xFFFFFF);
}

// No picture is set here, so a redraw has to fall back to black, with the alpha byte at 0xFF.
TEST(RasterSurface, StartsOpaqueBlackAndComesBackToIt) {
  RasterSurface surface({8, 104});
  EXPECT_EQ(surface.ReadPixel({8, 104}), kBlack);
  surface.DrawLine({8, 104}, {20, 104}, 0x646464);
  EXPECT_EQ(surface.ReadPixel({20, 104}), 0x646464);
  surface.RedrawPicture();
  EXPECT_EQ(surface.ReadPixel({20, 104}), kBlack);
  const auto displayed = surface.Displayed();
  ASSERT_EQ(displayed.size(), 640u * 480u);
  EXPECT_EQ(std::count(displayed.begin(), displayed.end(), 0xFF000000u), 640 * 480);
}

// The test keeps its own handle on the shared pixels, so a write through the surface would be seen
// here. Client (15, 109) less the origin (8, 104) is area pixel (7, 5).
TEST(RasterSurface, DrawsOverASharedPictureWithoutWritingIt) {
  const std::shared_ptr<RasterSurface::Pixel[]> picture = std::make_shared<RasterSurface::Pixel[]>(640 * 480, 0xFFFFFFFFu);
  picture[5 * 640 + 7] = 0xFF102030u;  // area pixel (7, 5)
  RasterSurface surface({8, 104});
  surface.SetSharedPicture(picture);
  EXPECT_EQ(surface.ReadPixel({15, 109}), 0x302010);
  surface.SetPixelBlack({15, 109});
  // Spans the whole top row, so a line written into the shared picture would take 640 pixels off
  // the count of white ones below.
  surface.DrawLine({8, 104}, {647, 104}, 0x646464);
  EXPECT_EQ(surface.ReadPixel({15, 109}), kBlack);
  EXPECT_EQ(surface.Displayed()[0], 0xFF646464u);
  EXPECT_EQ(picture[5 * 640 + 7], 0xFF102030u);
  EXPECT_EQ(std::count(picture.get(), picture.get() + 640 * 480, 0xFFFFFFFFu), 640 * 480 - 1);
  surface.RedrawPicture();
  EXPECT_EQ(surface.ReadPixel({15, 109}), 0x302010);
  EXPECT_EQ(surface.Displayed()[0], 0xFFFFFFFFu);
}

TEST(RasterSurface, ANewPictureShowsWithoutTheMarksOnTheLastAndOpaque) {
  RasterSurface surface({8, 104});
  surface.SetPicture(std::vector<RasterSurface::Pixel>(640 * 480, 0xFFFFFFFFu));
  surface.SetPixelBlack({8, 104});
  surface.DrawLine({9, 105}, {30, 105}, 0x646464);
  (void)surface.Displayed();
  // An alpha byte other than 0xFF is made opaque.
  surface.SetPicture(std::vector<RasterSurface::Pixel>(640 * 480, 0x00406080u));
  // This pixel carried the black mark and the next one lay on the line; both must now show the new
  // picture.
  EXPECT_EQ(surface.ReadPixel({8, 104}), 0x806040);
  EXPECT_EQ(surface.ReadPixel({20, 105}), 0x806040);
  const auto displayed = surface.Displayed();
  EXPECT_EQ(std::count(displayed.begin(), displayed.end(), 0xFF406080u), 640 * 480);
}

// The line is 18 wide and 13 high, so it advances by column: one pixel in each of the columns 0 to
// 18, 19 in all with both ends. It is drawn from right to left, which must not leave out either
// end.
TEST(RasterSurface, DiagonalLineCoversOnePixelPerColumnBetweenItsEnds) {
  RasterSurface surface({0, 0});
  surface.DrawLine({18, 0}, {0, 13}, 0x646464);
  int covered = 0;
  for (int x = 0; x <= 18; ++x) {
    int in_column = 0;
    for (int y = 0; y <= 13; ++y) in_column += surface.ReadPixel({x, y}) == 0x646464;
    EXPECT_EQ(in_column, 1) << x;
    covered += in_column;
  }
  EXPECT_EQ(covered, 19);
  EXPECT_EQ(surface.ReadPixel({18, 0}), 0x646464);
  EXPECT_EQ(surface.ReadPixel({0, 13}), 0x646464);
}

// A line that reaches out of the area is drawn where it crosses the area and nowhere else, with
// the same pixels as the part of a line inside the area.
struct ClippedLineCase {
  std::string name;
  Point from;  // area coordinates: the area starts at (0, 0) and ends at (639, 479)
  Point to;
  std::vector<Point> drawn;      // every pixel of the line inside the area
  std::vector<Point> untouched;  // pixels beside it that stay as they were
};
SKYLOOM_PRINT_CASE_BY_NAME(ClippedLineCase)

class ClippedLine : public ::testing::TestWithParam<ClippedLineCase> {};

// The count of changed pixels together with the check of each listed one proves that exactly these
// were drawn, provided a case lists no pixel twice. With the origin at (0, 0), client and area
// coordinates are the same.
TEST_P(ClippedLine, DrawsOnlyItsPixelsInsideTheArea) {
  const ClippedLineCase& row = GetParam();
  RasterSurface surface({0, 0});
  surface.SetPicture(std::vector<RasterSurface::Pixel>(640 * 480, 0xFFFFFFFFu));
  surface.DrawLine(row.from, row.to, 0x646464);
  int drawn = 0;
  for (std::size_t i = 0; i < surface.Displayed().size(); ++i) drawn += surface.Displayed()[i] != 0xFFFFFFFFu;
  EXPECT_EQ(drawn, static_cast<int>(row.drawn.size()));
  for (Point pixel : row.drawn) EXPECT_EQ(surface.ReadPixel(pixel), 0x646464) << pixel.x << ", " << pixel.y;
  for (Point pixel : row.untouched) EXPECT_EQ(surface.ReadPixel(pixel), 0xFFFFFF) << pixel.x << ", " << pixel.y;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ClippedLine,
    ::testing::Values(
        ClippedLineCase{"AcrossTheLeftEdge", {-10, 5}, {3, 5}, {{0, 5}, {1, 5}, {2, 5}, {3, 5}}, {{4, 5}, {0, 4}}},
        ClippedLineCase{"OutOfTheRightEdge", {637, 9}, {700, 9}, {{637, 9}, {638, 9}, {639, 9}}, {{636, 9}}},
        ClippedLineCase{"DownOutOfTheBottom", {20, 477}, {20, 600}, {{20, 477}, {20, 478}, {20, 479}}, {{20, 476}}},
        // Slope 1/3 from (-3, 0): the ideal line passes y = 1, 1.33, 1.67, 2 at x = 0 to 3.
        ClippedLineCase{"ShallowFromTheLeft", {-3, 0}, {3, 2}, {{0, 1}, {1, 1}, {2, 2}, {3, 2}}, {{0, 0}, {2, 1}}},
        ClippedLineCase{"DiagonalFromTheTopLeftCorner", {-2, -2}, {2, 2}, {{0, 0}, {1, 1}, {2, 2}}, {{1, 0}, {0, 1}}},
        // Steep from above: x = 319 + (y + 2) / 6, the tie at y = 1 kept on 319.
        ClippedLineCase{"SteepFromAboveTheTop",
                        {319, -2},
                        {320, 4},
                        {{319, 0}, {319, 1}, {320, 2}, {320, 3}, {320, 4}},
                        {{320, 0}, {319, 2}}},
        ClippedLineCase{"WhollyOutside", {-5, -5}, {-1, 600}, {}, {{0, 0}, {0, 479}}}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::mesh
