#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "picture/picture_loader.h"
#include "picture/formats/qimage_edge.h"
#include "tests/picture/fixtures/format_fixtures.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

// Stripes a pixel wide, black and white, across or down: any averaging of neighbours shows as grey, so a
// picture fitted from anything but its own pixels, one for one, cannot pass.
QImage Stripes(int width, int height, bool across) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, ((across ? y : x) % 2) != 0 ? 0xFFFFFFFFu : 0xFF000000u);
  }
  return image;
}

struct FitFromSourceCase {
  std::string name;
  QImage upright;  // the picture as it is shown
  Fit fit;
  // Where the picture's pixel (0, 0) lands in the area; the picture's pixels then sit one for one.
  QPoint origin;
  // The area's part that shows the picture; the rest is black.
  QRect shown;
  std::function<QByteArray(const QImage&)> file;
};
SKYLOOM_PRINT_CASE_BY_NAME(FitFromSourceCase)

QByteArray AsPng(const QImage& upright) { return testing::Encode(upright, "png", 100); }
// Stored turned a quarter anticlockwise, with the orientation tag that turns it back.
QByteArray AsTurnedTiff(const QImage& upright) {
  return testing::EncodeTiff(upright.transformed(QTransform().rotate(-90)), 3, 8, 0, 6);
}

class FitFromSourceTest : public ::testing::TestWithParam<FitFromSourceCase> {};

// Crop and pad fit the decoded picture itself: a picture with as many pixels as the area shows keeps every
// one of them, where fitting the stretched area picture again would have averaged them.
TEST_P(FitFromSourceTest, KeepsThePicturesOwnPixels) {
  const FitFromSourceCase& row = GetParam();
  QByteArray bytes = row.file(row.upright);
  QBuffer buffer(&bytes);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  const LoadResult result = LoadPicture(buffer, {nullptr, row.fit});
  ASSERT_TRUE(result.IsLoaded()) << testing::Describe(result);
  ASSERT_EQ(result.upright_size, row.upright.size());
  const QImage picture = ImageOf(result.picture);
  int wrong = 0;
  for (int y = 0; y < kAreaHeight; ++y) {
    for (int x = 0; x < kAreaWidth; ++x) {
      const QPoint at(x, y);
      const QRgb expected = row.shown.contains(at) ? row.upright.pixel(at - row.origin) : 0xFF000000u;
      wrong += (picture.pixel(at) | 0xFF000000u) != expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fits, FitFromSourceTest,
    ::testing::Values(
        // 1280 x 480: the middle 640 columns, from column 320 on.
        FitFromSourceCase{"CropWide", Stripes(1280, 480, false), Fit::kCrop, {-320, 0}, {0, 0, 640, 480}, AsPng},
        FitFromSourceCase{"CropWideTurned", Stripes(1280, 480, false), Fit::kCrop, {-320, 0}, {0, 0, 640, 480},
                          AsTurnedTiff},
        // 640 x 960: the middle 480 rows.
        FitFromSourceCase{"CropTall", Stripes(640, 960, true), Fit::kCrop, {0, -240}, {0, 0, 640, 480}, AsPng},
        // 640 x 240 over the middle rows, black above and below.
        FitFromSourceCase{"PadWide", Stripes(640, 240, true), Fit::kPad, {0, 120}, {0, 120, 640, 240}, AsPng},
        FitFromSourceCase{"PadWideTurned", Stripes(640, 240, true), Fit::kPad, {0, 120}, {0, 120, 640, 240},
                          AsTurnedTiff},
        // 240 x 480 over the middle columns, black beside.
        FitFromSourceCase{"PadTall", Stripes(240, 480, false), Fit::kPad, {200, 0}, {200, 0, 240, 480}, AsPng}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
