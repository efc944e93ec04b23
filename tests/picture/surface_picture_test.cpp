#include "picture/formats/qimage_edge.h"
#include "picture/surface_picture.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstddef>
#include <string>
#include <vector>

#include "mesh/raster_surface.h"
#include "picture/pipeline/area_resampler.h"
#include "picture/pipeline/area_rows.h"
#include "tests/support/case_name.h"
#include "tests/support/resident_pages.h"

namespace skyloom::picture {
namespace {

// The surface shares an opaque picture's pixels instead of copying them; what happens to the image
// afterwards must not reach the surface.
TEST(SurfacePicture, KeepsThePictureAsItWasSetWhateverBecomesOfTheImage) {
  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(qRgb(0x11, 0x22, 0x33));
  mesh::RasterSurface surface({0, 0});
  SetSurfacePicture(surface, image, nullptr);
  image.setPixel(0, 0, qRgb(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(surface.ReadPixel({0, 0}), 0x332211);
  image = QImage();
  surface.DrawLine({0, 1}, {5, 1}, 0x646464);
  EXPECT_EQ(surface.ReadPixel({1, 0}), 0x332211);
  EXPECT_EQ(surface.Displayed()[640 * 480 - 1], 0xFF112233u);
}

TEST(SurfacePicture, MakesAPictureWithoutAlphaOpaque) {
  // RGB32 pixels are 0xFFRRGGBB, but an image made over memory holds whatever the memory holds.
  std::vector<QRgb> pixels(640 * 480, 0x00112233u);
  const QImage image(reinterpret_cast<const uchar*>(pixels.data()), 640, 480, 640 * 4, QImage::Format_RGB32);
  mesh::RasterSurface surface({0, 0});
  SetSurfacePicture(surface, image, nullptr);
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
  std::vector<QRgb> pixels(640 * 480, 0xFF112233u);
  const std::size_t index = GetParam().index;
  pixels[index] = 0x7F445566u;
  const QImage image(reinterpret_cast<const uchar*>(pixels.data()), 640, 480, 640 * 4, QImage::Format_RGB32);
  mesh::RasterSurface surface({0, 0});
  SetSurfacePicture(surface, image, nullptr);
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
  const QImage picture = ImageOf(resampler.TakePicture());
  mesh::RasterSurface surface({0, 0});
  SetSurfacePicture(surface, picture, &samples);
  EXPECT_FALSE(skyloom::testing::AnyWholePageTouched(picture, 0, 4));
  EXPECT_FALSE(skyloom::testing::AnyWholePageTouched(picture, 6, 17));
  EXPECT_FALSE(skyloom::testing::AnyWholePageTouched(picture, 19, 479));
  EXPECT_EQ(surface.ReadPixel({639, 5}), 0x444444);
  EXPECT_EQ(surface.ReadPixel({0, 18}), 0x444444);
}

}  // namespace
}  // namespace skyloom::picture
