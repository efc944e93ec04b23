/*
 * Turns small pictures into DNG files in memory and checks what loading makes of them: colours,
 * orientation, the choice between embedded preview and sensor data, and the reason given for a bad
 * file. The three DNG makers share one signature, so the case tables can name them as plain
 * functions. The preview test loads its own files through LoadPicture and probes the result, while
 * the other tables supply cases to shared suites.
 */
#include <QByteArray>
#include <QImage>
#include <QSize>

#include <gtest/gtest.h>

#include <string>

#include "picture/picture_loader.h"
#include "picture/formats/qimage_edge.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/picture/formats/library_formats_test.h"
#include "tests/support/case_name.h"
#include "tests/support/format_encoders.h"

namespace skyloom::picture {
namespace {

using testing::ChannelDistance;
using testing::Describe;
using testing::FixtureFolder;
using testing::QuadrantColor;

QByteArray Dng(const QImage& image, int orientation) { return testing::MakeDng(image, orientation); }
// Sensor data behind a colour filter, developed at half size.
QByteArray MosaicDng(const QImage& image, int orientation) {
  return testing::MakeDng(image, orientation, QImage(), testing::DngSensor::kColourFilter);
}
// With a preview of the same picture that covers the area, as cameras embed one.
QByteArray DngWithPreview(const QImage& image, int orientation) {
  // The height follows the picture's own shape: 64 x 48 gives 800 x 600, and 48 x 64 gives 800 x
  // 1066. A sideways picture therefore still covers the area once turned.
  return testing::MakeDng(image, orientation, image.scaled(800, 600 * image.height() / image.width() * 4 / 3));
}

// The colour filter case starts at 128 x 96, which half-size development brings down to 64 x 48,
// the size of the first case.
INSTANTIATE_TEST_SUITE_P(Raw, SampleColourTest,
                         ::testing::Values(ColourCase{"DngEnlarged", Dng, {64, 48}, 2},
                                           ColourCase{"DngShrunk", Dng, {720, 540}, 2},
                                           ColourCase{"DngPreview", DngWithPreview, {64, 48}, 3},
                                           ColourCase{"DngColourFilter", MosaicDng, {128, 96}, 2}),
                         testing::CaseName());

// Stored quadrants read ABCD. Orientation 6 brings the bottom left one, C, to the top left, and 8
// brings B there. The preview case shows that an embedded preview is turned like the sensor data.
INSTANTIATE_TEST_SUITE_P(Raw, FormatOrientationTest,
                         ::testing::Values(OrientationCase{"DngQuarterClockwise", Dng, 6, "CADB"},
                                           OrientationCase{"DngQuarterAnticlockwise", Dng, 8, "BDAC"},
                                           OrientationCase{"DngPreviewQuarterClockwise", DngWithPreview, 6, "CADB"},
                                           OrientationCase{"DngColourFilterHalfRound", MosaicDng, 3, "DCBA"}),
                         testing::CaseName());

// A camera's preview is shown when it covers the area, the sensor data otherwise. The preview here is the
// picture mirrored, so that it shows which of the two was taken.
struct PreviewCase {
  std::string name;
  QSize preview_size;
  const char* shown;  // quadrants: top left, top right, bottom left, bottom right
};
SKYLOOM_PRINT_CASE_BY_NAME(PreviewCase)

class CameraPreviewTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(CameraPreviewTest, PreviewIsShownWhenItCoversTheArea) {
  const QImage quadrants = testing::QuadrantImage(96, 64);
  // Mirroring left to right turns ABCD into BADC. Scaling ignores the 3:2 shape, so each quadrant
  // still fills a quarter of the preview.
  const QImage mirrored = quadrants.mirrored(true, false).scaled(GetParam().preview_size);
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("camera.dng", testing::MakeDng(quadrants, 1, mirrored)));
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  const char* shown = GetParam().shown;
  const Probe probes[] = {{160, 120, QuadrantColor(shown[0])},
                          {480, 120, QuadrantColor(shown[1])},
                          {160, 360, QuadrantColor(shown[2])},
                          {480, 360, QuadrantColor(shown[3])}};
  for (const Probe& probe : probes) {
    const QRgb pixel = ImageOf(result.picture).pixel(probe.x, probe.y);
    EXPECT_LE(ChannelDistance(pixel, probe.color), 3)
        << "at " << probe.x << ", " << probe.y << ": " << std::hex << pixel;
  }
}

// A preview of exactly the area's size counts as covering it. The small one loses even to sensor
// data of only 96 x 64, so the area decides, not which of the two is larger.
INSTANTIATE_TEST_SUITE_P(Raw, CameraPreviewTest,
                         ::testing::Values(PreviewCase{"LargePreview", {800, 600}, "BADC"},
                                           PreviewCase{"PreviewOfTheAreaSize", {640, 480}, "BADC"},
                                           PreviewCase{"SmallPreview", {320, 240}, "ABCD"}),
                         testing::CaseName());

// A camera file whose picture claims a photometric interpretation that has no meaning.
QByteArray DngWithUnknownPhotometric() {
  QByteArray dng = Dng(testing::NoiseImage(128, 96), 1);
  // This is the start of a little-endian TIFF entry: tag 0x0106, type 3 (SHORT), count 1. The
  // length is given because the bytes contain zeros. The value follows at offset 8, low byte
  // first, and becomes 0x3039.
  const qsizetype entry = dng.indexOf(QByteArray("\x06\x01\x03\0\x01\0\0\0", 8));
  dng[entry + 8] = 0x39;
  dng[entry + 9] = 0x30;
  return dng;
}

// The second file keeps its full length and differs in two bytes at most, so it has to be reported
// as damaged, not truncated.
INSTANTIATE_TEST_SUITE_P(
    Raw, BadFileTest,
    ::testing::Values(
        BadFileCase{"TruncatedDng", [] { return CutTo(Dng(testing::NoiseImage(128, 96), 1), 0.6); },
                    LoadFailure::kTruncated, "The file is truncated: the camera data ends before the picture does"},
        BadFileCase{"DamagedDng", DngWithUnknownPhotometric, LoadFailure::kDamaged,
                    "The camera raw data is damaged (Unsupported file format or not RAW file)"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
