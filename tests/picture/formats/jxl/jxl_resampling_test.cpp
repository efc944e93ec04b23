#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

#include "picture/picture_loader.h"
#include "picture/formats/qimage_edge.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/support/case_name.h"
#include "tests/support/format_encoders.h"

namespace skyloom::picture {
namespace {

using testing::Compression;
using testing::Describe;
using testing::FixtureFolder;

// A JPEG XL picture is stretched to the area exactly as the same picture in PNG is, pixel for pixel:
// noise, so that every sum of the resampler counts, shrunk along both directions, with and without
// transparency.
struct JxlCase {
  std::string name;
  QImage::Format format;
  int width;
  int height;
};
SKYLOOM_PRINT_CASE_BY_NAME(JxlCase)

class JxlResamplingTest : public ::testing::TestWithParam<JxlCase> {};

TEST_P(JxlResamplingTest, GivesThePixelsOfTheSamePictureInPng) {
  const QImage noise = testing::NoiseImage(GetParam().width, GetParam().height, GetParam().format);
  FixtureFolder folder;
  const LoadResult png = LoadPicture(folder.Write("noise.png", testing::Encode(noise, "png")));
  const LoadResult jxl = LoadPicture(folder.Write("noise.jxl", testing::EncodeJxl(noise, Compression::kLossless, 1, testing::JxlPasses::kSingle, 1.0f, 1)));
  ASSERT_TRUE(png.IsLoaded()) << Describe(png);
  ASSERT_TRUE(jxl.IsLoaded()) << Describe(jxl);
  ASSERT_EQ(ImageOf(jxl.picture).size(), QSize(640, 480));
  EXPECT_TRUE(jxl.picture == png.picture);
}

INSTANTIATE_TEST_SUITE_P(Jxl, JxlResamplingTest,
                         ::testing::Values(JxlCase{"Opaque1000x700", QImage::Format_RGB32, 1000, 700},
                                           JxlCase{"Translucent1000x700", QImage::Format_ARGB32, 1000, 700},
                                           JxlCase{"Enlarged401x299", QImage::Format_RGB32, 401, 299}),
                         testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
