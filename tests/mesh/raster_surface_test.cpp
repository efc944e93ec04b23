#include "mesh/raster_surface.h"

#include <gtest/gtest.h>

#include "tests/support/fake_surface.h"

namespace skyloom::mesh {
namespace {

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

}  // namespace
}  // namespace skyloom::mesh
