#include "picture/formats/qimage_edge.h"
#include "picture/surface_picture.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "mesh/raster_surface.h"
#include "picture/pipeline/area_resampler.h"
#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/raster.h"
#include "tests/support/case_name.h"
#include "tests/support/resident_pages.h"

namespace skyloom::picture {
namespace {

// A raster of 640 x 480 pixels, all `pixel`.
Raster Filled(Pixel pixel) {
  Raster raster = Raster::Allocate(PixelSize(640, 480));
  std::fill(raster.Pixels(), raster.Pixels() + 640 * 480, pixel);
  return raster;
}

// The surface shares an opaque picture's pixels instead of copying them; it keeps them when the loaded
// picture is gone, and what it draws stays off them.
TEST(SurfacePicture, KeepsThePictureAsItWasSetWhenTheRasterIsGone) {
  Raster picture = Filled(0xFF112233u);
  mesh::RasterSurface surface({0, 0});
  SetSurfacePicture(surface, picture, nullptr);
  picture = Raster();
  surface.DrawLine({0, 1}, {5, 1}, 0x646464);
  EXPECT_EQ(surface.ReadPixel({1, 0}), 0x332211);
  EXPECT_EQ(surface.Displayed()[640 * 480 - 1], 0xFF112233u);
}

TEST(SurfacePicture, MakesAPictureWithoutAlphaOpaque) {
  const Raster picture = Filled(0x00112233u);
  mesh::RasterSurface surface({0, 0});
  SetSurfacePicture(surface, picture, nullptr);
  EXPECT_EQ(surface.ReadPixel({639, 479}), 0x332211);
  EXPECT_EQ(surface.Displayed()[0], 0xFF112233u);
}

// One pixel that is not opaque, wherever it lies, makes the surface copy the picture and make it
// opaque; shared, the pixel would be displayed with its alpha byte as it is.
struct PlaceCase {
  std::string name;
  std::size_t index;
};
SKYLOOM_PRINT_CASE_BY_NAME(PlaceCase)

class OnePixelNotOpaque : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(OnePixelNotOpaque, IsMadeOpaque) {
  Raster picture = Filled(0xFF112233u);
  const std::size_t index = GetParam().index;
  picture.Pixels()[index] = 0x7F445566u;
  mesh::RasterSurface surface({0, 0});
  SetSurfacePicture(surface, picture, nullptr);
  EXPECT_EQ(surface.Displayed()[index], 0xFF445566u);
  EXPECT_EQ(surface.Displayed()[640 * 480 - 1 - index], 0xFF112233u);
}

INSTANTIATE_TEST_SUITE_P(Places, OnePixelNotOpaque,
                         ::testing::Values(PlaceCase{"First", 0}, PlaceCase{"Middle", 640 * 240 + 321},
                                           PlaceCase{"Last", 640 * 480 - 1}),
                         testing::CaseName());

// A picture made for the samples of a few rows is made at those rows alone: the surface takes it as it
// is, without copying it or looking at the rows that were never made.
TEST(SurfacePicture, MadeForSampledRowsIsSharedWithoutTouchingTheOtherRows) {
  const int sampled[] = {5, 18};
  const AreaSamples samples(sampled);
  AreaResampler resampler(PixelSize(1, 1), PixelSize(640, 480), AreaResampler::kGrey,
                          StoredRowsToMake(PixelSize(640, 480), Transformation::kNone, &samples));
  const unsigned char grey = 0x44;
  resampler.AddRow(&grey);
  const Raster picture = resampler.TakePicture();
  mesh::RasterSurface surface({0, 0});
  SetSurfacePicture(surface, picture, &samples);
  const QImage image = ImageOf(picture);
  EXPECT_FALSE(skyloom::testing::AnyWholePageTouched(image, 0, 4));
  EXPECT_FALSE(skyloom::testing::AnyWholePageTouched(image, 6, 17));
  EXPECT_FALSE(skyloom::testing::AnyWholePageTouched(image, 19, 479));
  EXPECT_EQ(surface.ReadPixel({639, 5}), 0x444444);
  EXPECT_EQ(surface.ReadPixel({0, 18}), 0x444444);
}

}  // namespace
}  // namespace skyloom::picture
