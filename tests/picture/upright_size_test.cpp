#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "picture/formats/qimage_edge.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/picture_loader.h"
#include "tests/picture/fixtures/format_fixtures.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/picture/formats/png/png_fixtures.h"
#include "tests/support/case_name.h"
#include "tests/support/format_encoders.h"

namespace skyloom::picture {
namespace {

using testing::ChannelDistance;
using testing::Compression;
using testing::Describe;
using testing::Encode;
using testing::FixtureFolder;

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kBlack = 0xFF000000;

// A wide picture in three bands across: red, then green, then blue, each end band an eighth of the width.
// Cropped to 4:3, a picture of 2:1 keeps the middle two thirds of its width, green alone.
QImage Banded(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, x < width / 8 ? kRed : x >= width - width / 8 ? kBlue : kGreen);
    }
  }
  return image;
}

// The picture to store so that EXIF orientation 6 (turn a quarter clockwise) shows `upright`.
QImage StoredForQuarterClockwise(const QImage& upright) { return upright.transformed(QTransform().rotate(-90)); }
// The same for orientation 8 (a quarter anticlockwise).
QImage StoredForQuarterAnticlockwise(const QImage& upright) { return upright.transformed(QTransform().rotate(90)); }

QByteArray BandedSvg(const char* size_attributes, int width, int height) {
  const int band = width / 8;
  return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" %1>"
                        "<rect x=\"0\" y=\"0\" width=\"%2\" height=\"%3\" fill=\"#00ff00\"/>"
                        "<rect x=\"0\" y=\"0\" width=\"%4\" height=\"%3\" fill=\"#ff0000\"/>"
                        "<rect x=\"%5\" y=\"0\" width=\"%4\" height=\"%3\" fill=\"#0000ff\"/></svg>")
      .arg(QString::fromLatin1(size_attributes))
      .arg(width)
      .arg(height)
      .arg(band)
      .arg(width - band)
      .toUtf8();
}

// Every case shows a banded picture of 2:1 once upright, whatever size and turn its file stores it at.
struct UprightCase {
  std::string name;
  std::function<QByteArray()> file;
  QSize upright;
  int tolerance;  // largest channel difference allowed in the picture's bands, for lossy coding
};
SKYLOOM_PRINT_CASE_BY_NAME(UprightCase)

class UprightSizeTest : public ::testing::TestWithParam<UprightCase> {};

TEST_P(UprightSizeTest, LoaderReportsTheSizeTheFileShowsUpright) {
  const QByteArray bytes = GetParam().file();
  FixtureFolder folder;
  const LoadResult from_file = LoadPicture(folder.Write("picture", bytes));
  ASSERT_TRUE(from_file.IsLoaded()) << Describe(from_file);
  EXPECT_EQ(from_file.upright_size, GetParam().upright);

  QByteArray held = bytes;
  QBuffer stream(&held);
  ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
  const LoadResult from_stream = LoadPicture(stream);
  ASSERT_TRUE(from_stream.IsLoaded()) << Describe(from_stream);
  EXPECT_EQ(from_stream.upright_size, GetParam().upright);
}

TEST_P(UprightSizeTest, CropAndPadKeepThePictureProportions) {
  FixtureFolder folder;
  const LoadResult loaded = LoadPicture(folder.Write("picture", GetParam().file()));
  ASSERT_TRUE(loaded.IsLoaded()) << Describe(loaded);
  struct Probe {
    Fit fit;
    int x;
    int y;
    QRgb colour;
  };
  // Padded, 2:1 is 640 x 320 in the middle of the area, 80 black rows above and below; cropped, the
  // middle two thirds of its width fill the area, all green.
  const Probe probes[] = {
      {Fit::kPad, 320, 79, kBlack},   {Fit::kPad, 320, 80, kGreen},  {Fit::kPad, 320, 399, kGreen},
      {Fit::kPad, 320, 400, kBlack},  {Fit::kPad, 4, 240, kRed},     {Fit::kPad, 635, 240, kBlue},
      {Fit::kCrop, 2, 240, kGreen},   {Fit::kCrop, 637, 240, kGreen}, {Fit::kCrop, 320, 2, kGreen},
      {Fit::kCrop, 320, 477, kGreen},
  };
  const QImage padded = ImageOf(RefitArea(loaded.picture, SizeOf(loaded.upright_size), Fit::kPad));
  const QImage cropped = ImageOf(RefitArea(loaded.picture, SizeOf(loaded.upright_size), Fit::kCrop));
  for (const Probe& probe : probes) {
    const QRgb pixel = (probe.fit == Fit::kPad ? padded : cropped).pixel(probe.x, probe.y);
    const int tolerance = probe.colour == kBlack ? 0 : GetParam().tolerance;
    EXPECT_LE(ChannelDistance(pixel, probe.colour), tolerance)
        << (probe.fit == Fit::kPad ? "padded" : "cropped") << " at " << probe.x << ", " << probe.y << ": "
        << std::hex << pixel;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, UprightSizeTest,
    ::testing::Values(
        UprightCase{"Png", [] { return Encode(Banded(96, 48), "png"); }, {96, 48}, 0},
        UprightCase{"PngExifQuarterClockwise",
                    [] {
                      return testing::WithChunk(Encode(StoredForQuarterClockwise(Banded(96, 48)), "png"), "eXIf",
                                                testing::ExifBlock(6, false), "IDAT");
                    },
                    {96, 48},
                    0},
        // Decoded at half scale, 500 x 1000, which still covers the area turned sideways.
        UprightCase{"JpegDecodedSmallerAndTurned",
                    [] {
                      return testing::WithExifOrientation(
                          Encode(StoredForQuarterClockwise(Banded(2000, 1000)), "jpeg", 95), 6, false);
                    },
                    {2000, 1000},
                    12},
        UprightCase{"HeicQuarterClockwise",
                    [] {
                      return testing::EncodeHeif(StoredForQuarterClockwise(Banded(96, 48)), testing::HeifCodec::kHevc,
                                                 Compression::kLossless, 6);
                    },
                    {96, 48},
                    2},
        UprightCase{"Avif",
                    [] { return testing::EncodeHeif(Banded(96, 48), testing::HeifCodec::kAv1, Compression::kLossless); },
                    {96, 48},
                    2},
        UprightCase{"JxlQuarterClockwise",
                    [] {
                      return testing::EncodeJxl(StoredForQuarterClockwise(Banded(96, 48)), Compression::kLossless, 6);
                    },
                    {96, 48},
                    0},
        UprightCase{"DngQuarterAnticlockwise",
                    [] { return testing::MakeDng(StoredForQuarterAnticlockwise(Banded(96, 48)), 8); },
                    {96, 48},
                    3},
        // The preview shown has its own size; the sensor picture's is the one reported.
        UprightCase{"DngPreviewQuarterClockwise",
                    [] {
                      return testing::MakeDng(StoredForQuarterClockwise(Banded(96, 48)), 6,
                                              StoredForQuarterClockwise(Banded(1280, 640)));
                    },
                    {96, 48},
                    3},
        // A thumbnail of 4:3 in the first directory, too small to be shown instead of the sensor data.
        UprightCase{"DngWithThumbnail", [] { return testing::MakeDng(Banded(96, 48), 1, Banded(160, 120)); }, {96, 48}, 3},
        UprightCase{"WebpExifQuarterClockwise",
                    [] { return testing::WebpWithExifOrientation(StoredForQuarterClockwise(Banded(96, 48)), 6, false); },
                    {96, 48},
                    0},
        UprightCase{"TgaWithoutId", [] { return testing::EncodeTga(Banded(96, 48), {}); }, {96, 48}, 0},
        UprightCase{"TgaStoredRightToLeft",
                    [] { return testing::EncodeTga(Banded(96, 48), {.right_to_left = true}); },
                    {96, 48},
                    0},
        UprightCase{"BmpThroughQt", [] { return Encode(Banded(96, 48), "bmp"); }, {96, 48}, 0},
        UprightCase{"IcoBitmap", [] { return testing::EncodeIcon(Banded(96, 48), 1, 0xFF010101, false); }, {96, 48}, 0},
        UprightCase{"IcoHoldingAPng", [] { return testing::EncodeIcon(Banded(96, 48), 1, 0, true); }, {96, 48}, 0},
        UprightCase{"SvgOfStatedSize", [] { return BandedSvg("width=\"200\" height=\"100\"", 200, 100); }, {200, 100}, 0},
        UprightCase{"SvgOfViewBox", [] { return BandedSvg("viewBox=\"0 0 320 160\"", 320, 160); }, {320, 160}, 0}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
