/*
 * Feeds generated pictures to LoadPicture, from files and from a stream, and checks either the 640
 * x 480 Format_RGB32 picture or the failure that comes back. A test typically encodes a QImage
 * into bytes, has FixtureFolder write them to a temporary file, loads the returned path and passes
 * the result to ExpectAreaPicture before looking at pixels. Where neither stretching nor lossy
 * coding comes between, whole pictures can be compared; elsewhere chosen points are probed. The
 * parameterised suites keep their inputs in tables, so a new format, PNG layout or bad input is
 * one more row.
 */
#include "picture/picture_loader.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "picture/formats/qimage_edge.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

using testing::ChannelDistance;
using testing::Encode;
using testing::FixtureFolder;
using testing::kBottomLeft;
using testing::kBottomRight;
using testing::kTopLeft;
using testing::kTopRight;

using testing::Describe;

// Must stay a void function, since gtest's ASSERT macros return without a value. A failed ASSERT
// leaves only this helper, so the calling test runs on to its own checks.
void ExpectAreaPicture(const LoadResult& result) {
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  // The size is the same for every source shape: pictures are stretched to the area, not fitted
  // inside it with their proportions kept.
  EXPECT_EQ(ImageOf(result.picture).size(), QSize(640, 480));
  EXPECT_EQ(ImageOf(result.picture).format(), QImage::Format_RGB32);
}

// Quadrant pictures of every shape fill the whole area, each quadrant stretched over its quarter.
struct StretchCase {
  const char* name;
  // Size of the source picture, before it is stretched to 640 x 480.
  QSize size;
};
SKYLOOM_PRINT_CASE_BY_NAME(StretchCase)

class StretchTest : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchTest, QuadrantsCoverTheirQuarterOfTheArea) {
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write(
      "quadrants.png", Encode(testing::QuadrantImage(GetParam().size.width(), GetParam().size.height()), "png")));
  ExpectAreaPicture(result);
  const QImage picture = ImageOf(result.picture);
  struct Probe {
    QPoint point;
    QRgb color;
  };
  // The corners, the centre of each quarter, then points close to the seams. The last row sits
  // just outside the blend: with pixel centres aligned, 160 columns grown to 640 put x 315 at
  // 315.5 / 4 - 0.5 = 78.375, between columns 78 and 79, both left of the split at 80. In the same
  // way x 324 falls at 80.625, right of it. Points nearer to 320 would mix two colours.
  const Probe probes[] = {
      {{0, 0}, kTopLeft},     {{639, 0}, kTopRight},   {{0, 479}, kBottomLeft},   {{639, 479}, kBottomRight},
      {{160, 120}, kTopLeft}, {{480, 120}, kTopRight}, {{160, 360}, kBottomLeft}, {{480, 360}, kBottomRight},
      {{315, 235}, kTopLeft}, {{324, 235}, kTopRight}, {{315, 244}, kBottomLeft}, {{324, 244}, kBottomRight},
  };
  for (const Probe& probe : probes) {
    // One level of difference is left for rounding in the filter; a probe that reached over a seam
    // would be off by far more.
    EXPECT_LE(ChannelDistance(picture.pixel(probe.point), probe.color), 1)
        << "at " << probe.point.x() << ", " << probe.point.y() << ": " << std::hex << picture.pixel(probe.point);
  }
}

// The four shapes pair the directions in every way: growing both ways, shrinking both ways,
// shrinking across while growing down (2000 to 640, 200 to 480), and growing across while
// shrinking down (160 to 640, 900 to 480).
INSTANTIATE_TEST_SUITE_P(Shapes, StretchTest,
                         ::testing::Values(StretchCase{"Enlarged320x240", {320, 240}},
                                           StretchCase{"Squeezed1000x1000", {1000, 1000}},
                                           StretchCase{"Wide2000x200", {2000, 200}},
                                           StretchCase{"Tall160x900", {160, 900}}),
                         testing::CaseName());

// Noise has no flat parts to hide behind, so a shift by one pixel or any smoothing breaks the
// equality. PNG is lossless and adds no difference of its own.
TEST(PictureLoaderTest, PictureOfTheAreaSizeIsShownPixelForPixel) {
  FixtureFolder folder;
  const QImage noise = testing::NoiseImage(640, 480);
  const LoadResult result = LoadPicture(folder.Write("noise.png", Encode(noise, "png")));
  ExpectAreaPicture(result);
  EXPECT_EQ(ImageOf(result.picture), noise);
}

TEST(PictureLoaderTest, FormatComesFromTheContentNotTheName) {
  FixtureFolder folder;
  const QImage noise = testing::NoiseImage(640, 480);
  // The suffix claims JPEG while the bytes are PNG, so a reader picked by suffix would be the
  // wrong one.
  const LoadResult result = LoadPicture(folder.Write("really a png.jpg", Encode(noise, "png")));
  ExpectAreaPicture(result);
  EXPECT_EQ(ImageOf(result.picture), noise);
}

TEST(PictureLoaderTest, PathWithSpacesAndNonAsciiLettersLoads) {
  FixtureFolder folder;
  // The name below also holds a slash, so the non-ASCII letters stand in a folder's name as well
  // as in the file's.
  const QImage noise = testing::NoiseImage(640, 480);
  const LoadResult result =
      LoadPicture(folder.Write(QStringLiteral("Fotos aus Zürich/Été à Åre 写真 ñ.png"), Encode(noise, "png")));
  ExpectAreaPicture(result);
  EXPECT_EQ(ImageOf(result.picture), noise);
}

TEST(PictureLoaderTest, TransparentPixelsAreShownOverBlack) {
  // Format_ARGB32 stores colour and alpha apart. A premultiplied format would reduce white at
  // alpha 0 to plain zero, and the first band would then come out black whatever the loader did.
  QImage image(640, 480, QImage::Format_ARGB32);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      image.setPixel(x, y,
                     x < 200   ? qRgba(0xFF, 0xFF, 0xFF, 0x00)
                     : x < 400 ? qRgba(0xFF, 0x00, 0x00, 0x80)
                               : qRgba(0x11, 0x22, 0x33, 0xFF));
    }
  }
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("transparent.png", Encode(image, "png")));
  ExpectAreaPicture(result);
  EXPECT_EQ(ImageOf(result.picture).pixel(100, 240), 0xFF000000u);
  // Red at alpha 0x80 over black: 255 x 128 / 255 = 128, which is 0x80, and the result is opaque.
  EXPECT_EQ(ImageOf(result.picture).pixel(300, 240), 0xFF800000u);
  EXPECT_EQ(ImageOf(result.picture).pixel(500, 240), 0xFF112233u);
}

TEST(PictureLoaderTest, ColourOfTransparentPixelsDoesNotBleedWhenStretching) {
  // Transparent white beside opaque red: what the filter blends at the seam must be dark red, never pink.
  QImage image(320, 240, QImage::Format_ARGB32);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) image.setPixel(x, y, x < 160 ? qRgba(0xFF, 0xFF, 0xFF, 0) : qRgba(0xFF, 0, 0, 0xFF));
  }
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("seam.png", Encode(image, "png")));
  ExpectAreaPicture(result);
  EXPECT_EQ(ImageOf(result.picture).pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(ImageOf(result.picture).pixel(639, 0), 0xFFFF0000u);
  // Columns around the seam at 320, where the filter mixes both halves. Doubled, x 319 samples the
  // source at 319.5 / 2 - 0.5 = 159.25: three quarters transparent white, one quarter red. Mixed
  // after going over black, that is about (64, 0, 0). Mixing colour and alpha separately would
  // give green 191 at alpha 64, so about 48 would show.
  for (int x = 300; x < 340; ++x) {
    EXPECT_EQ(qGreen(ImageOf(result.picture).pixel(x, 100)), 0) << "at x " << x;
    EXPECT_EQ(qBlue(ImageOf(result.picture).pixel(x, 100)), 0) << "at x " << x;
  }
}

// Calls PictureFromImage directly, so the stretching is tested without a file or a codec. Both
// directions shrink by five, 3200 to 640 and 2400 to 480, and one white column in five gives 255 /
// 5 = 51.
TEST(PictureFromImageTest, ShrinkingAveragesTheCoveredArea) {
  // One white column in five, shrunk by five: each area pixel covers one white and four black columns.
  // Sampling a few source pixels per area pixel would give black, white or an uneven pattern instead.
  QImage stripes(3200, 2400, QImage::Format_RGB32);
  for (int y = 0; y < stripes.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(stripes.scanLine(y));
    for (int x = 0; x < stripes.width(); ++x) line[x] = x % 5 == 0 ? 0xFFFFFFFF : 0xFF000000;
  }
  const QImage picture = PictureFromImage(stripes);
  ASSERT_EQ(picture.size(), QSize(640, 480));
  // All rows of the source are alike, so a few are enough; every column is checked because an
  // uneven pattern would show along x.
  for (int y = 0; y < 480; y += 37) {
    for (int x = 0; x < 640; ++x) ASSERT_NEAR(qRed(picture.pixel(x, y)), 51, 1) << "at " << x << ", " << y;
  }
}

// Every format Qt's readers know loads, the format told by the content.
struct FormatCase {
  const char* name;
  // Turns the quadrant picture into the bytes of a file in the format under test.
  std::function<QByteArray(const QImage&)> encode;
  // Largest channel difference allowed at a quadrant's centre: 0 for lossless encodings, more for
  // the JPEG cases. GIF can ask for 0 because the four colours fit in its palette of 256.
  int tolerance;
};
SKYLOOM_PRINT_CASE_BY_NAME(FormatCase)

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, QuadrantPictureLoads) {
  // ICO holds at most 256 x 256 pixels.
  const QImage quadrants = testing::QuadrantImage(256, 192);
  FixtureFolder folder;
  // The file name has no suffix, so only the bytes can tell the format.
  const LoadResult result = LoadPicture(folder.Write("picture", GetParam().encode(quadrants)));
  ExpectAreaPicture(result);
  // Each probe is the centre of a quarter, far from the seams, where lossy coding and stretching
  // mix neighbouring colours. Point 160, 120 comes from about 64, 48 in the 256 x 192 source.
  EXPECT_LE(ChannelDistance(ImageOf(result.picture).pixel(160, 120), kTopLeft), GetParam().tolerance);
  EXPECT_LE(ChannelDistance(ImageOf(result.picture).pixel(480, 120), kTopRight), GetParam().tolerance);
  EXPECT_LE(ChannelDistance(ImageOf(result.picture).pixel(160, 360), kBottomLeft), GetParam().tolerance);
  EXPECT_LE(ChannelDistance(ImageOf(result.picture).pixel(480, 360), kBottomRight), GetParam().tolerance);
}

// Quality 100 makes Qt's WebP writer code losslessly, which is what lets that case ask for a
// tolerance of 0.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTest,
    ::testing::Values(FormatCase{"Jpeg", [](const QImage& image) { return Encode(image, "jpeg", 95); }, 8},
                      FormatCase{"ProgressiveJpeg",
                                 [](const QImage& image) { return testing::EncodeProgressiveJpeg(image); }, 12},
                      FormatCase{"Png", [](const QImage& image) { return Encode(image, "png"); }, 0},
                      FormatCase{"Bmp", [](const QImage& image) { return Encode(image, "bmp"); }, 0},
                      FormatCase{"Gif", [](const QImage& image) { return testing::EncodeGif({image}); }, 0},
                      FormatCase{"Tiff", [](const QImage& image) { return Encode(image, "tiff"); }, 0},
                      FormatCase{"WebpLossless", [](const QImage& image) { return Encode(image, "webp", 100); }, 0},
                      FormatCase{"Ico", [](const QImage& image) { return Encode(image, "ico"); }, 0},
                      FormatCase{"Ppm", [](const QImage& image) { return Encode(image, "ppm"); }, 0}),
    testing::CaseName());

// PNG comes in many pixel layouts; each gives the picture Qt makes of it, over black.
struct PngLayoutCase {
  const char* name;
  // A function rather than a QImage, so the picture is made when its test runs and not while the
  // suite is being registered.
  std::function<QImage()> image;
  // Separate from the picture because not every layout comes from Qt's writer: the interlaced case
  // brings its own encoder.
  std::function<QByteArray(const QImage&)> encode;
};
SKYLOOM_PRINT_CASE_BY_NAME(PngLayoutCase)

class PngLayoutTest : public ::testing::TestWithParam<PngLayoutCase> {};

// Each channel c of alpha a shown over black as round(c x a / 255).
QImage OverBlack(const QImage& image) {
  // Straight, unmultiplied ARGB gives every layout, grey, palette or 16 bits, the same QRgb access
  // below.
  QImage expected = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < expected.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(expected.scanLine(y));
    for (int x = 0; x < expected.width(); ++x) {
      // Alpha is captured once as an int, before line[x] is overwritten. Adding 127 before the
      // integer division rounds to nearest: a product of 127 gives 254 / 255 = 0, and 128 gives
      // 255 / 255 = 1.
      const auto over = [alpha = qAlpha(line[x])](int channel) { return (channel * alpha + 127) / 255; };
      line[x] = qRgb(over(qRed(line[x])), over(qGreen(line[x])), over(qBlue(line[x])));
    }
  }
  // QImage's == treats pictures of different formats as different, so the expected picture needs
  // the loader's format.
  return expected.convertToFormat(QImage::Format_RGB32);
}

// The pictures already have the area's size, so no filter mixes pixels and the comparison can be
// exact. The expected blend is computed by OverBlack, independently of the loader.
TEST_P(PngLayoutTest, GivesThePicturePixelForPixel) {
  const QImage image = GetParam().image();
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("layout.png", GetParam().encode(image)));
  ExpectAreaPicture(result);
  EXPECT_EQ(ImageOf(result.picture), OverBlack(image));
}

QImage TranslucentNoise() {
  QImage noise = testing::NoiseImage(640, 480, QImage::Format_ARGB32);
  for (int y = 0; y < 480; ++y) {
    auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
    // Alpha rises from 0 at x 0 to 255 at x 639, with 320 x 255 / 639 = 127 near the middle. It
    // grows by less than one per column, so every alpha value occurs. The cast to QRgb comes
    // before the shift because 255 << 24 does not fit in a signed int.
    for (int x = 0; x < 640; ++x) line[x] = (line[x] & 0x00FFFFFFu) | (QRgb(x * 255 / 639) << 24);
  }
  return noise;
}

QImage PaletteWithTransparentEntry() {
  QImage indexed = testing::QuadrantImage(640, 480).convertToFormat(QImage::Format_Indexed8);
  QList<QRgb> table = indexed.colorTable();
  // The entry becomes transparent white, so a loader that dropped the palette's alpha would show
  // white where black belongs.
  table[0] = qRgba(0xFF, 0xFF, 0xFF, 0);
  // colorTable() returned a copy; the change reaches the picture only when the table is set again.
  indexed.setColorTable(table);
  return indexed;
}

// Gives Encode the one-argument shape that PngLayoutCase::encode calls; default arguments are lost
// when a function is stored in a std::function.
QByteArray QtPng(const QImage& image) { return Encode(image, "png"); }

// The 16-bit case can still match exactly: widening an 8-bit value v to 16 bits gives v x 257, as
// 0xC0 becomes 0xC0C0, and narrowing brings v back.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PngLayoutTest,
    ::testing::Values(
        PngLayoutCase{"Rgb", [] { return testing::NoiseImage(640, 480); }, QtPng},
        PngLayoutCase{"RgbWithAlpha", TranslucentNoise, QtPng},
        PngLayoutCase{"PaletteWithTransparency", PaletteWithTransparentEntry, QtPng},
        PngLayoutCase{"Grey", [] { return testing::NoiseImage(640, 480).convertToFormat(QImage::Format_Grayscale8); },
                      QtPng},
        PngLayoutCase{"SixteenBitsPerChannel",
                      [] { return testing::QuadrantImage(640, 480).convertToFormat(QImage::Format_RGBA64); }, QtPng},
        PngLayoutCase{"Interlaced", [] { return testing::NoiseImage(640, 480); }, testing::EncodeInterlacedPng}),
    testing::CaseName());

TEST(PictureLoaderTest, AnimationShowsItsFirstFrame) {
  const QImage first = testing::QuadrantImage(64, 48);
  QImage second(64, 48, QImage::Format_RGB32);
  // One flat colour found in no quadrant, so a loader that showed the last frame would fail at
  // both probes. The five colours of both frames fit a GIF palette, which allows exact comparison.
  second.fill(0xFF102030);
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("animation.gif", testing::EncodeGif({first, second})));
  ExpectAreaPicture(result);
  EXPECT_EQ(ImageOf(result.picture).pixel(160, 120), kTopLeft);
  EXPECT_EQ(ImageOf(result.picture).pixel(480, 360), kBottomRight);
}

// A stream that hands out its bytes a little at a time and cannot seek, like standard input.
class TrickleDevice final : public QIODevice {
 public:
  // A negative `fail_at` means the stream never fails. The device opens itself, so it can be
  // handed to LoadPicture as it is.
  explicit TrickleDevice(QByteArray bytes, qint64 fail_at = -1) : bytes_(std::move(bytes)), fail_at_(fail_at) {
    open(QIODevice::ReadOnly);
  }
  // Makes QIODevice treat the data as a stream: it cannot seek, so a reader has to keep whatever
  // bytes it wants to see twice.
  [[nodiscard]] bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* data, qint64 size) override {
    // Tested before any copying, so the failure comes on the first call that starts at or past
    // fail_at_. With 1000 bytes a call and a limit of 5000, five calls succeed and the sixth
    // fails; a limit inside a chunk still lets that chunk through.
    if (fail_at_ >= 0 && position_ >= fail_at_) {
      setErrorString(QStringLiteral("Input/output error"));
      return -1;
    }
    // At most 1000 bytes a call, however many are asked for, so a reader that takes one short read
    // for the whole file fails. At the end the remainder, and so the count, is 0. The list form of
    // std::min needs one common type, hence qint64{1000}.
    const qint64 count = std::min({size, qint64{1000}, bytes_.size() - position_});
    std::memcpy(data, bytes_.constData() + position_, std::size_t(count));
    position_ += count;
    return count;
  }
  // QIODevice declares this pure virtual, so it has to exist; -1 reports an error, as the device
  // is for reading only.
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray bytes_;
  qint64 fail_at_;
  qint64 position_ = 0;
};

TEST(PictureLoaderTest, StreamGivesTheSamePictureAsTheFile) {
  FixtureFolder folder;
  // EXIF orientation 3 is a half turn, so the loader must find the tag in data it cannot seek in
  // and still decode the picture from its start.
  const QByteArray jpeg = testing::WithExifOrientation(Encode(testing::QuadrantImage(1600, 1200), "jpeg", 90), 3, true);
  const LoadResult from_file = LoadPicture(folder.Write("turned.jpg", jpeg));
  TrickleDevice stream(jpeg);
  const LoadResult from_stream = LoadPicture(stream);
  ExpectAreaPicture(from_stream);
  ExpectAreaPicture(from_file);
  EXPECT_EQ(from_stream.picture, from_file.picture);
  // Equality alone would also hold if both ways ignored the orientation. After the half turn, the
  // top left quarter must show the colour stored at the bottom right.
  EXPECT_LE(ChannelDistance(ImageOf(from_stream.picture).pixel(160, 120), kBottomRight), 8);
}

TEST(PictureLoaderTest, StreamThatFailsGivesItsReason) {
  // Noise hardly compresses, so the PNG is far longer than 5000 bytes and the failure falls in the
  // middle of its data.
  TrickleDevice stream(Encode(testing::NoiseImage(640, 480), "png"), 5000);
  const LoadResult result = LoadPicture(stream);
  ASSERT_FALSE(result.IsLoaded());
  // A read error must not pass for the end of the data, which would be reported as a truncated
  // file; the reason is the device's own error string.
  EXPECT_EQ(result.error->failure, LoadFailure::kCannotRead);
  EXPECT_EQ(result.error->reason, QStringLiteral("Input/output error"));
  EXPECT_TRUE(result.picture.IsNull());
}

// Every input that cannot be shown gets its own failure and a reason a user can act on. In
// `reason`, "…" stands for the words of a library or of the system, which change between their
// versions: there only some text is expected.
struct BadInputCase {
  const char* name;
  // Prepares the input inside the folder and returns the path to load, which may name nothing or
  // be the folder itself.
  std::function<QString(FixtureFolder&)> make;
  LoadFailure failure;
  // UTF-8 text, compared through ReasonMatches, so it may hold one "…".
  const char* reason;
};

// True when `reason` is `expected` with some non-empty text in place of its "…", if it has one.
bool ReasonMatches(const QString& reason, const QString& expected) {
  const qsizetype gap = expected.indexOf(QStringLiteral("…"));
  if (gap < 0) return reason == expected;
  const QString before = expected.left(gap);
  // The ellipsis is a single UTF-16 unit, so the text after it starts one further on.
  const QString after = expected.mid(gap + 1);
  // The size test keeps the two fixed parts from overlapping and the length given to mid()
  // positive. For "The JPEG data is damaged (…)" the parts are everything up to the bracket and
  // ")", and "()" with nothing or only blanks inside is refused. A lone "…" accepts any reason
  // that is not blank.
  return reason.size() > before.size() + after.size() && reason.startsWith(before) && reason.endsWith(after) &&
         !reason.mid(before.size(), reason.size() - before.size() - after.size()).trimmed().isEmpty();
}

SKYLOOM_PRINT_CASE_BY_NAME(BadInputCase)

class BadInputTest : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInputTest, IsRefusedWithItsReason) {
  FixtureFolder folder;
  const LoadResult result = LoadPicture(GetParam().make(folder));
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_TRUE(result.picture.IsNull());
  EXPECT_EQ(result.error->failure, GetParam().failure) << result.error->reason.toStdString();
  EXPECT_TRUE(ReasonMatches(result.error->reason, QString::fromUtf8(GetParam().reason)))
      << result.error->reason.toStdString() << " is not " << GetParam().reason;
}

// Keeps the first `share` of the bytes, rounded down; `share` lies between 0 and 1.
QByteArray CutTo(const QByteArray& bytes, double share) { return bytes.left(qsizetype(bytes.size() * share)); }

QByteArray SmallJpeg() { return Encode(testing::SmoothPhoto(320, 240), "jpeg", 90); }

// The first entropy-coded byte after the start-of-scan header.
qsizetype ScanDataStart(const QByteArray& jpeg) {
  const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
  // The two bytes after the marker hold the header's length, high byte first, counting themselves
  // but not the marker. A length of 12 puts the data 14 bytes after the marker's start. The uchar
  // casts keep bytes above 0x7F from turning negative. The JPEG must contain a scan.
  return scan + 2 + (uchar(jpeg[scan + 2]) << 8 | uchar(jpeg[scan + 3]));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadInputTest,
    ::testing::Values(
        BadInputCase{"Missing", [](FixtureFolder& folder) { return folder.Path("nothing here.png"); },
                     LoadFailure::kCannotRead, "…"},
        BadInputCase{"Folder", [](FixtureFolder& folder) { return folder.Root(); }, LoadFailure::kFolder,
                     "It is a folder, not a picture file"},
        BadInputCase{"Empty", [](FixtureFolder& folder) { return folder.Write("empty.png", {}); }, LoadFailure::kEmpty,
                     "The file is empty"},
        BadInputCase{"NotAPicture",
                     [](FixtureFolder& folder) { return folder.Write("notes.jpg", "Remember the milk.\n"); },
                     LoadFailure::kNotPicture, "The file is not a picture in any format this program reads"},
        BadInputCase{"DamagedJpegHeader",
                     [](FixtureFolder& folder) {
                       QByteArray jpeg = SmallJpeg();
                       // Overwrites the marker code of the first quantisation table segment. The
                       // start of the file stays intact, so it is still recognised as JPEG and
                       // must be reported as damaged, not as no picture.
                       jpeg[jpeg.indexOf(QByteArray("\xFF\xDB", 2)) + 1] = char(0x4A);
                       return folder.Write("damaged.jpg", jpeg);
                     },
                     LoadFailure::kDamaged, "The JPEG data is damaged (…)"},
        BadInputCase{"DamagedJpegScan",
                     [](FixtureFolder& folder) {
                       // The end-of-image marker in the middle of the scan leaves the lower half undecoded.
                       QByteArray jpeg = SmallJpeg();
                       // Halfway between the first scan byte and the end of the file, so all
                       // headers survive and only picture data is lost.
                       const qsizetype middle = (ScanDataStart(jpeg) + jpeg.size()) / 2;
                       // The marker appended here separates this case from TruncatedJpeg: the data
                       // ends formally but too early, which counts as damage, while a cut without
                       // the marker counts as truncation.
                       return folder.Write("damaged.jpg", jpeg.left(middle) + QByteArray("\xFF\xD9", 2));
                     },
                     LoadFailure::kDamaged,
                     "The JPEG data is damaged (…)"},
        BadInputCase{"DamagedPng",
                     [](FixtureFolder& folder) {
                       QByteArray png = Encode(testing::NoiseImage(64, 48), "png");
                       // Inverts 16 bytes in the middle, where noise leaves nothing but compressed
                       // pixels. Every one of them changes, which the chunk's checksum catches,
                       // and the length stays the same, so the file is damaged and not truncated.
                       for (qsizetype at = png.size() / 2; at < png.size() / 2 + 16; ++at) png[at] = char(~png[at]);
                       return folder.Write("damaged.png", png);
                     },
                     LoadFailure::kDamaged, "The PNG data is damaged (…)"},
        BadInputCase{"TruncatedJpeg",
                     [](FixtureFolder& folder) { return folder.Write("cut.jpg", CutTo(SmallJpeg(), 0.6)); },
                     LoadFailure::kTruncated, "The file is truncated: the JPEG data ends before the picture does"},
        BadInputCase{"TruncatedJpegHeader",
                     [](FixtureFolder& folder) { return folder.Write("cut.jpg", SmallJpeg().left(100)); },
                     LoadFailure::kTruncated, "The file is truncated: the JPEG data ends before the picture does"},
        BadInputCase{"TruncatedBmp",
                     [](FixtureFolder& folder) {
                       return folder.Write("cut.bmp", CutTo(Encode(testing::NoiseImage(64, 48), "bmp"), 0.6));
                     },
                     LoadFailure::kTruncated, "The file is truncated: the BMP data ends before the picture does"},
        BadInputCase{"TruncatedGif",
                     [](FixtureFolder& folder) {
                       // Quadrants instead of the noise used by the neighbouring cases: 64 x 48
                       // noise has up to 3072 colours, and EncodeGif takes at most 256.
                       return folder.Write("cut.gif", CutTo(testing::EncodeGif({testing::QuadrantImage(64, 48)}), 0.6));
                     },
                     LoadFailure::kTruncated, "The file is truncated: the GIF data ends before the picture does"},
        BadInputCase{"TruncatedPng",
                     [](FixtureFolder& folder) {
                       // Noise keeps the compressed data long, so a cut at 60 percent falls among
                       // the pixels, well past the header.
                       return folder.Write("cut.png", CutTo(Encode(testing::NoiseImage(64, 48), "png"), 0.6));
                     },
                     LoadFailure::kTruncated, "The file is truncated: the PNG data ends before the picture does"},
        BadInputCase{"TruncatedTiff",
                     [](FixtureFolder& folder) {
                       return folder.Write("cut.tif", CutTo(Encode(testing::NoiseImage(64, 48), "tiff"), 0.6));
                     },
                     LoadFailure::kTruncated, "The file is truncated: the TIFF data ends before the picture does"},
        // Qt decodes these 268 435 456 pixels into 4 bytes each: the whole 1024 MiB before any stretching.
        BadInputCase{
            "TooLargeBmp",
            [](FixtureFolder& folder) { return folder.Write("huge.bmp", testing::BmpHeaderOnly(16384, 16384)); },
            LoadFailure::kTooLarge,
            "The picture is too large: decoding its 16384 x 16384 pixels would need more than the 1024 MiB "
            "of memory allowed"},
        // Progressive coding keeps every coefficient: 10 800 000 000 bytes at this size.
        BadInputCase{"TooLargeProgressiveJpeg",
                     [](FixtureFolder& folder) {
                       // Encodes a small picture and then changes only the size its frame header
                       // claims, so the refusal has to come from the header. 60000 x 60000 is 3
                       // 600 000 000 pixels at 3 bytes each, about ten times the 1 073 741 824
                       // bytes allowed.
                       return folder.Write(
                           "huge.jpg", testing::WithFrameSize(
                                           testing::EncodeProgressiveJpeg(testing::SmoothPhoto(64, 48)), 60000, 60000));
                     },
                     LoadFailure::kTooLarge,
                     "The picture is too large: decoding its 60000 x 60000 pixels would need more than the 1024 MiB "
                     "of memory allowed"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
