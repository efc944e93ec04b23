/*
 * Paints a banded picture, turns it into the stretched area picture, refits that and looks at the
 * colour of one chosen pixel. The bands tell which part of the source landed there, and black
 * marks the padding. A last test takes a picture that already has the area's proportions and
 * expects each fit to leave it as it was.
 */
#include <QColor>
#include <QImage>

#include <string>

#include <gtest/gtest.h>

#include "picture/formats/qimage_edge.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/picture_loader.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

// Three bands across the picture's longer side: red, then green, then blue, each end band an
// eighth of it, so that cropping to 4:3 keeps only green and padding shows all three over black.
QImage Banded(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  const bool wide = size.width() > size.height();
  // For 320 x 180 an eighth is 40, so columns 0 to 39 are red and 280 to 319 blue; for 180 x 240
  // it is 30, so rows 0 to 29 are red and 210 to 239 blue. A square picture would be banded top to
  // bottom.
  const int length = wide ? size.width() : size.height();
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      const int along = wide ? x : y;
      image.setPixel(x, y, along < length / 8 ? qRgb(255, 0, 0) : along >= length - length / 8 ? qRgb(0, 0, 255)
                                                                                            : qRgb(0, 255, 0));
    }
  }
  return image;
}

struct FitCase {
  std::string name;
  QSize picture;
  Fit fit;
  // Counted in pixels of the 640 x 480 result, not of the source picture.
  QPoint at;
  QRgb expected;
};
SKYLOOM_PRINT_CASE_BY_NAME(FitCase)

class RefitArea : public ::testing::TestWithParam<FitCase> {};

TEST_P(RefitArea, PutsThePictureWhereTheFitSays) {
  const QImage stretched = PictureFromImage(Banded(GetParam().picture));
  ASSERT_FALSE(stretched.isNull());
  // The source size is passed along because the stretched raster no longer shows the picture's
  // proportions. The qualifier is needed: plain RefitArea would name the fixture class here, not
  // the function.
  const QImage fitted = ImageOf(picture::RefitArea(RasterOf(stretched), SizeOf(GetParam().picture), GetParam().fit));
  ASSERT_EQ(fitted.size(), QSize(kAreaWidth, kAreaHeight));
  ASSERT_EQ(fitted.format(), QImage::Format_RGB32);
  // Compared as names, so that a failure prints colours such as #ff0000 instead of plain integers.
  EXPECT_EQ(QColor(fitted.pixel(GetParam().at)).name().toStdString(), QColor(GetParam().expected).name().toStdString());
}

const QSize kWide(320, 180);  // 16:9
const QSize kTall(180, 240);  // 3:4
const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kBlack = qRgb(0, 0, 0);

// Worked by hand: 16:9 cropped keeps the middle 3/4 of its width (columns 40 to 279 of 320, all
// green) and padded is 640 x 360 on rows 60 to 419; 3:4 cropped keeps the middle 135 of its 240
// rows (all green) and padded is 360 x 480 on columns 140 to 499.
INSTANTIATE_TEST_SUITE_P(
    Samples, RefitArea,
    ::testing::Values(FitCase{"WideStretchedLeft", kWide, Fit::kStretch, {5, 240}, kRed},
                      FitCase{"WideStretchedRight", kWide, Fit::kStretch, {634, 240}, kBlue},
                      FitCase{"WideCroppedLeft", kWide, Fit::kCrop, {2, 240}, kGreen},
                      FitCase{"WideCroppedRight", kWide, Fit::kCrop, {637, 240}, kGreen},
                      FitCase{"WideCroppedTop", kWide, Fit::kCrop, {320, 0}, kGreen},
                      FitCase{"WidePaddedBarAbove", kWide, Fit::kPad, {320, 59}, kBlack},
                      FitCase{"WidePaddedBarBelow", kWide, Fit::kPad, {320, 420}, kBlack},
                      FitCase{"WidePaddedFirstRow", kWide, Fit::kPad, {320, 60}, kGreen},
                      FitCase{"WidePaddedLeft", kWide, Fit::kPad, {5, 240}, kRed},
                      FitCase{"WidePaddedRight", kWide, Fit::kPad, {634, 419}, kBlue},
                      FitCase{"TallStretchedTop", kTall, Fit::kStretch, {320, 5}, kRed},
                      FitCase{"TallCroppedTop", kTall, Fit::kCrop, {320, 2}, kGreen},
                      FitCase{"TallCroppedBottom", kTall, Fit::kCrop, {320, 477}, kGreen},
                      FitCase{"TallPaddedBarLeft", kTall, Fit::kPad, {139, 240}, kBlack},
                      FitCase{"TallPaddedBarRight", kTall, Fit::kPad, {500, 240}, kBlack},
                      FitCase{"TallPaddedFirstColumn", kTall, Fit::kPad, {140, 240}, kGreen},
                      FitCase{"TallPaddedTop", kTall, Fit::kPad, {320, 5}, kRed},
                      FitCase{"TallPaddedBottom", kTall, Fit::kPad, {499, 474}, kBlue}),
    testing::CaseName());

// 400 x 300 is 4:3 like the area, so cropping has nothing to cut off and padding no bars to add.
// The whole images are compared, so even one pixel altered by a needless resampling would fail.
TEST(RefitAreaOfTheAreasProportions, ChangesNothing) {
  const QImage stretched = PictureFromImage(Banded(QSize(400, 300)));
  for (Fit fit : {Fit::kStretch, Fit::kCrop, Fit::kPad}) {
    EXPECT_EQ(ImageOf(picture::RefitArea(RasterOf(stretched), PixelSize(400, 300), fit)), stretched)
        << static_cast<int>(fit);
  }
}

}  // namespace
}  // namespace skyloom::picture
