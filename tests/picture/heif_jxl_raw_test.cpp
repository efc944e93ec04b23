/*
 * Loads HEIC, AVIF, JPEG XL and DNG files through LoadPicture and checks what comes out. The files
 * are made on the fly: an Encoder turns a known picture into bytes, FixtureFolder writes them, and
 * the loaded picture is sampled at a few probes, or compared in full with libheif's own RGB.
 * Further tests spoil good files by cutting them, turning bytes over or restating their size, and
 * expect an exact failure and reason. Probe positions are in pixels of the 640 x 480 area,
 * whatever size was encoded.
 */
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "picture/formats/qimage_edge.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/libraries/heif_library.h"
#include "picture/picture_loader.h"
#include "tests/picture/picture_fixtures.h"
#include "tests/support/case_name.h"
#include "tests/support/format_encoders.h"

namespace skyloom::picture {
namespace {

using testing::ChannelDistance;
using testing::Compression;
using testing::FixtureFolder;
using testing::HeifCodec;
using testing::kBottomLeft;
using testing::kBottomRight;
using testing::kTopLeft;
using testing::kTopRight;
using testing::QuadrantColor;

using testing::Describe;

// Makes a file of one format from a picture, with the EXIF orientation it is to be shown with.
using Encoder = std::function<QByteArray(const QImage& image, int orientation)>;

// The wrappers from here on give each format the one Encoder signature, so that a table row can
// name a format as a plain value and the tests need no branches.
QByteArray Heic(const QImage& image, int orientation) {
  return testing::EncodeHeif(image, HeifCodec::kHevc, Compression::kLossless, orientation);
}
QByteArray Avif(const QImage& image, int orientation) {
  return testing::EncodeHeif(image, HeifCodec::kAv1, Compression::kLossless, orientation);
}
QByteArray LossyHeic(const QImage& image, int orientation) {
  return testing::EncodeHeif(image, HeifCodec::kHevc, Compression::kLossy, orientation, 90);
}

QByteArray Jxl(const QImage& image, int orientation) {
  return testing::EncodeJxl(image, Compression::kLossless, orientation);
}
QByteArray LossyJxl(const QImage& image, int orientation) {
  return testing::EncodeJxl(image, Compression::kLossy, orientation);
}
// Large enough that its 1:8 DC image covers the area, which is then all that is decoded; made quickly.
QByteArray LargeJxl(const QImage& image, int orientation) {
  // The row that uses this encodes 5120 x 3840, whose 1:8 image is 640 x 480, exactly the area. A
  // smaller picture would no longer test that path.
  return testing::EncodeJxl(image, Compression::kLossy, orientation, testing::JxlPasses::kSingle, 1.0f, 1);
}

QByteArray Dng(const QImage& image, int orientation) { return testing::MakeDng(image, orientation); }
// Sensor data behind a colour filter, developed at half size.
QByteArray MosaicDng(const QImage& image, int orientation) {
  return testing::MakeDng(image, orientation, QImage(), testing::DngSensor::kColourFilter);
}
// With a preview of the same picture that covers the area, as cameras embed one.
QByteArray DngWithPreview(const QImage& image, int orientation) {
  // The preview is 800 wide and keeps the picture's proportions. The sum runs in integers from
  // left to right: 64 x 48 gives 450, then 600; 96 x 64 gives 400, then 533.
  return testing::MakeDng(image, orientation, image.scaled(800, 600 * image.height() / image.width() * 4 / 3));
}

// A position in the loaded picture and the colour expected there.
struct Probe {
  int x;
  int y;
  QRgb color;
};

// The quadrant picture's colours at the middle of each quarter of the area and near its corners.
const std::vector<Probe> kQuadrantProbes = {
    {160, 120, kTopLeft},  {480, 120, kTopRight}, {160, 360, kBottomLeft}, {480, 360, kBottomRight},
    {2, 2, kTopLeft},      {637, 2, kTopRight},   {2, 477, kBottomLeft},   {637, 477, kBottomRight},
};

struct ColourCase {
  std::string name;
  Encoder encode;
  QSize size;
  // Rows with lossless coding may need some too: HEIC and AVIF are given 1 and DNG 2, while
  // lossless JPEG XL has to match exactly with 0.
  int tolerance;  // largest channel difference allowed, for lossy coding
};
SKYLOOM_PRINT_CASE_BY_NAME(ColourCase)

class SampleColourTest : public ::testing::TestWithParam<ColourCase> {};

// The file name has no extension, so it gives the loader no hint of the format. Orientation 1 is
// EXIF's upright, which leaves turning to FormatOrientationTest.
TEST_P(SampleColourTest, QuadrantsKeepTheirColours) {
  FixtureFolder folder;
  const ColourCase& row = GetParam();
  const QImage quadrants = testing::QuadrantImage(row.size.width(), row.size.height());
  const LoadResult result = LoadPicture(folder.Write("quadrants", row.encode(quadrants, 1)));
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  // Stops the test on a wrong size, because the probes reach as far as 637, 477 and must lie
  // inside the picture.
  ASSERT_EQ(result.picture.size(), QSize(640, 480));
  // RGB32 has no alpha, so the loaded picture is opaque whatever its file held.
  EXPECT_EQ(result.picture.format(), QImage::Format_RGB32);
  for (const Probe& probe : kQuadrantProbes) {
    const QRgb pixel = result.picture.pixel(probe.x, probe.y);
    EXPECT_LE(ChannelDistance(pixel, probe.color), row.tolerance)
        << "at " << probe.x << ", " << probe.y << ": " << std::hex << pixel;
  }
}

// The sizes pick the scaling: 64 x 48 is enlarged tenfold, 1280 x 960 is halved. 801 x 599 is odd
// both ways, so the last column and row have no partner where chroma is stored for pixel pairs.
// The colour filter row encodes 128 x 96, which is 64 x 48 once developed at half size.
INSTANTIATE_TEST_SUITE_P(HeifJxlRaw, SampleColourTest,
                         ::testing::Values(ColourCase{"HeicEnlarged", Heic, {64, 48}, 1},
                                           ColourCase{"HeicShrunk", Heic, {1280, 960}, 1},
                                           ColourCase{"LossyHeic", LossyHeic, {320, 240}, 6},
                                           ColourCase{"LossyHeicOddSize", LossyHeic, {801, 599}, 6},
                                           ColourCase{"AvifEnlarged", Avif, {64, 48}, 1},
                                           ColourCase{"AvifOddSize", Avif, {801, 599}, 1},
                                           ColourCase{"JxlEnlarged", Jxl, {64, 48}, 0},
                                           ColourCase{"JxlShrunk", Jxl, {1280, 960}, 0},
                                           ColourCase{"LossyJxl", LossyJxl, {320, 240}, 4},
                                           ColourCase{"JxlFromItsDcImage", LargeJxl, {5120, 3840}, 4},
                                           ColourCase{"DngEnlarged", Dng, {64, 48}, 2},
                                           ColourCase{"DngShrunk", Dng, {720, 540}, 2},
                                           ColourCase{"DngPreview", DngWithPreview, {64, 48}, 3},
                                           ColourCase{"DngColourFilter", MosaicDng, {128, 96}, 2}),
                         testing::CaseName{});

// A picture stored sideways or mirrored comes out upright. Stored quadrants: A top left, B top right,
// C bottom left, D bottom right.
struct OrientationCase {
  std::string name;
  Encoder encode;
  int orientation;
  // Quarter clockwise, for example: stored rows AB and CD become CA and DB, so the string is
  // "CADB".
  const char* upright;  // quadrants after turning: top left, top right, bottom left, bottom right
};
SKYLOOM_PRINT_CASE_BY_NAME(OrientationCase)

class FormatOrientationTest : public ::testing::TestWithParam<OrientationCase> {};

// The stored picture is 96 x 64 rather than square, so orientations 5 to 8 also swap its width and
// height. A loader that turned the pixels but kept the old dimensions would be caught as well.
TEST_P(FormatOrientationTest, PictureComesOutUpright) {
  FixtureFolder folder;
  const OrientationCase& row = GetParam();
  const LoadResult result =
      LoadPicture(folder.Write("turned", row.encode(testing::QuadrantImage(96, 64), row.orientation)));
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  // The probes sit in the middle of each quarter, far from the borders between colours, where
  // scaling blends neighbours.
  const Probe probes[] = {{160, 120, QuadrantColor(row.upright[0])},
                          {480, 120, QuadrantColor(row.upright[1])},
                          {160, 360, QuadrantColor(row.upright[2])},
                          {480, 360, QuadrantColor(row.upright[3])}};
  for (const Probe& probe : probes) {
    const QRgb pixel = result.picture.pixel(probe.x, probe.y);
    EXPECT_LE(ChannelDistance(pixel, probe.color), 3)
        << "at " << probe.x << ", " << probe.y << ": " << std::hex << pixel;
  }
}

// Between them the rows cover EXIF orientations 2 to 8. The preview row scales its preview from
// the stored, unturned picture and still expects "CADB", so the file's orientation has to reach
// the preview as well as the sensor data.
INSTANTIATE_TEST_SUITE_P(HeifJxlRaw, FormatOrientationTest,
                         ::testing::Values(OrientationCase{"HeicTurnedHalfRound", Heic, 3, "DCBA"},
                                           OrientationCase{"HeicQuarterClockwise", Heic, 6, "CADB"},
                                           OrientationCase{"AvifMirrored", Avif, 2, "BADC"},
                                           OrientationCase{"AvifTransposed", Avif, 5, "ACBD"},
                                           OrientationCase{"JxlQuarterAnticlockwise", Jxl, 8, "BDAC"},
                                           OrientationCase{"JxlTransversed", Jxl, 7, "DBCA"},
                                           OrientationCase{"JxlMirroredTopToBottom", Jxl, 4, "CDAB"},
                                           OrientationCase{"DngQuarterClockwise", Dng, 6, "CADB"},
                                           OrientationCase{"DngQuarterAnticlockwise", Dng, 8, "BDAC"},
                                           OrientationCase{"DngPreviewQuarterClockwise", DngWithPreview, 6, "CADB"},
                                           OrientationCase{"DngColourFilterHalfRound", MosaicDng, 3, "DCBA"}),
                         testing::CaseName{});

// A camera's preview is shown when it covers the area, the sensor data otherwise. The preview here is the
// picture mirrored, so that it shows which of the two was taken.
struct PreviewCase {
  std::string name;
  QSize preview_size;
  // "BADC" means the mirrored preview was taken, "ABCD" the sensor data.
  const char* shown;  // quadrants: top left, top right, bottom left, bottom right
};
SKYLOOM_PRINT_CASE_BY_NAME(PreviewCase)

class CameraPreviewTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(CameraPreviewTest, PreviewIsShownWhenItCoversTheArea) {
  const QImage quadrants = testing::QuadrantImage(96, 64);
  // Mirrored left to right, AB over CD becomes BA over DC. By default scaled() ignores proportions
  // and does not smooth, so the preview has exactly the size asked for and its four colours stay
  // unblended.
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
    const QRgb pixel = result.picture.pixel(probe.x, probe.y);
    EXPECT_LE(ChannelDistance(pixel, probe.color), 3) << "at " << probe.x << ", " << probe.y << ": " << std::hex << pixel;
  }
}

// The middle row is the boundary: a preview of exactly 640 x 480 already covers the area.
INSTANTIATE_TEST_SUITE_P(HeifJxlRaw, CameraPreviewTest,
                         ::testing::Values(PreviewCase{"LargePreview", {800, 600}, "BADC"},
                                           PreviewCase{"PreviewOfTheAreaSize", {640, 480}, "BADC"},
                                           PreviewCase{"SmallPreview", {320, 240}, "ABCD"}),
                         testing::CaseName{});

// Left half fully transparent red, right half white at half opacity: black and mid grey over black.
struct TransparencyCase {
  std::string name;
  Encoder encode;
};
SKYLOOM_PRINT_CASE_BY_NAME(TransparencyCase)

class TransparencyTest : public ::testing::TestWithParam<TransparencyCase> {};

TEST_P(TransparencyTest, TransparentPixelsAreShownOverBlack) {
  // ARGB32 is not premultiplied, so the clear pixels keep their red. A loader that dropped the
  // alpha would show red on the left and plain white on the right.
  QImage image(80, 60, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, x < 40 ? qRgba(255, 0, 0, 0) : qRgba(255, 255, 255, 128));
  }
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("clear", GetParam().encode(image, 1)));
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  // White at alpha 128 over black gives 255 * 128 / 255 = 128, or 0x80 in each channel. The
  // picture is enlarged eightfold, which puts the border between the halves at x = 320, well away
  // from both probes.
  for (const Probe& probe : {Probe{100, 240, 0xFF000000}, Probe{540, 240, 0xFF808080}}) {
    const QRgb pixel = result.picture.pixel(probe.x, probe.y);
    EXPECT_LE(ChannelDistance(pixel, probe.color), 1) << "at " << probe.x << ", " << probe.y << ": " << std::hex << pixel;
  }
}

INSTANTIATE_TEST_SUITE_P(HeifJxlRaw, TransparencyTest,
                         ::testing::Values(TransparencyCase{"Heic", Heic}, TransparencyCase{"Avif", Avif},
                                           TransparencyCase{"Jxl", Jxl}),
                         testing::CaseName{});

// A damaged or cut file of each kind is refused with its reason.
// Saturated colours in small blocks, lossily coded with 4:2:0 chroma: many decoded colours fall outside
// 0-255 before they are clipped, as in the dark, vivid parts of a photo.
QImage SaturatedBlocks() {
  QImage image(96, 64, QImage::Format_RGB32);
  const QRgb colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFF00, 0xFF400000, 0xFF000040};
  for (int y = 0; y < image.height(); ++y) {
    // Blocks are three pixels wide, so some of their edges fall inside the two-pixel cells of
    // 4:2:0 chroma, and a cell there mixes two colours. Each block row starts five colours further
    // on, red and then yellow, so blocks above one another differ too.
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, colours[(x / 3 + 5 * (y / 2)) % 8]);
  }
  return image;
}

// libheif's own RGB of the file's decoded picture, fitted to the area as any other picture is.
QImage LibheifPicture(const QByteArray& file) {
  // Heif() is called here without a check, so LoadHeifLibrary() has to have succeeded first; the
  // test asserts that before it calls this function.
  const HeifLibrary& heif = Heif();
  heif_context* context = heif.heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  QImage fitted;
  // The context reads straight from the bytes of `file`, which must stay alive and unchanged until
  // the context is freed below. Each step runs only if the one before it succeeded; after a
  // failure the later pointers stay null and a null picture is returned.
  if (heif.heif_context_read_from_memory_without_copy(context, file.constData(), std::size_t(file.size()), nullptr)
              .code == heif_error_Ok &&
      heif.heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
      heif.heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
          heif_error_Ok) {
    int stride = 0;
    const uint8_t* pixels = heif.heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    // Borrows libheif's pixels without copying them, so it may be used only until the image is
    // released. The stride is passed on because rows can be longer than three bytes a pixel.
    const QImage rgb(pixels, heif.heif_image_get_width(image, heif_channel_interleaved),
                     heif.heif_image_get_height(image, heif_channel_interleaved),
                     stride, QImage::Format_RGB888);
    fitted = ImageOf(FitToArea(rgb, Transformation::kNone, {}));
  }
  // A failed step leaves its pointer null, hence the two checks; the context is freed on both
  // paths.
  if (image != nullptr) heif.heif_image_release(image);
  if (handle != nullptr) heif.heif_image_handle_release(handle);
  heif.heif_context_free(context);
  return fitted;
}

class DecodedColourTest : public ::testing::TestWithParam<HeifCodec> {};

// Both sides start from the same bytes, and the expected picture goes through FitToArea as well,
// so a difference points to the colour conversion rather than to coding loss or scaling. No
// tolerance is allowed.
TEST_P(DecodedColourTest, AreLibheifsRgbOfTheDecodedPicture) {
  const QByteArray file = testing::EncodeHeif(SaturatedBlocks(), GetParam(), Compression::kLossy, 1, 40);
  ASSERT_NE(LoadHeifLibrary(), nullptr);
  const QImage expected = LibheifPicture(file);
  // A null picture means that libheif itself could not decode the file. Without this stop the
  // loops below would run zero times and the test would pass.
  ASSERT_FALSE(expected.isNull());
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("saturated", file));
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  int differing = 0;
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) differing += result.picture.pixel(x, y) != expected.pixel(x, y);
  }
  EXPECT_EQ(differing, 0);
}

// The parameter is a bare codec with no name member, so a lambda supplies the test names in place
// of CaseName.
INSTANTIATE_TEST_SUITE_P(HeifAvif, DecodedColourTest, ::testing::Values(HeifCodec::kHevc, HeifCodec::kAv1),
                         [](const ::testing::TestParamInfo<HeifCodec>& row) {
                           return std::string(row.param == HeifCodec::kHevc ? "Heic" : "Avif");
                         });

struct BadFileCase {
  std::string name;
  // A function rather than bytes, so the file is encoded when its test runs and not while the
  // table is built.
  std::function<QByteArray()> make;
  LoadFailure failure;
  // The whole text that Describe gives, compared word for word.
  std::string reason;
};
SKYLOOM_PRINT_CASE_BY_NAME(BadFileCase)

class BadFileTest : public ::testing::TestWithParam<BadFileCase> {};

// A refusal has three parts that must agree: no picture, the right kind of failure and the exact
// reason.
TEST_P(BadFileTest, IsRefusedWithItsReason) {
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("bad", GetParam().make()));
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_TRUE(result.picture.isNull());
  EXPECT_EQ(result.error->failure, GetParam().failure) << Describe(result);
  EXPECT_EQ(Describe(result), GetParam().reason);
}

// The length is rounded down: 0.6 of 1001 bytes keeps the first 600.
QByteArray CutTo(const QByteArray& bytes, double share) { return bytes.left(qsizetype(bytes.size() * share)); }

// `bytes` with 8 bytes turned over, `offset` bytes after the first `marker`. The coded pictures carry no
// checksums, so damage is found where it breaks the structure of the data: near the start of a coded
// picture, for one.
QByteArray Damaged(QByteArray bytes, const char* marker, qsizetype offset) {
  // The offset counts from the first byte of the marker, so "mdat" with 8 skips the four letters
  // and four bytes more. The marker has to occur, with at least `offset` + 8 bytes from its start
  // on.
  const qsizetype start = bytes.indexOf(marker) + offset;
  // Inverting all bits changes every byte for certain, whatever it held: 0x0A becomes 0xF5.
  // Writing a fixed value could leave a byte as it was.
  for (qsizetype at = start; at < start + 8; ++at) bytes[at] = char(~bytes[at]);
  return bytes;
}

// `heif` with the size box of its picture claiming `width` x `height` pixels.
QByteArray WithStatedSize(QByteArray heif, quint32 width, quint32 height) {
  // After the four letters "ispe" come four bytes of version and flags, then width and height as
  // big-endian 32-bit numbers, hence the offsets 8 and 12. Only the first such box is changed, and
  // the coded picture keeps its real size.
  const qsizetype box = heif.indexOf("ispe");
  qToBigEndian(width, heif.data() + box + 8);
  qToBigEndian(height, heif.data() + box + 12);
  return heif;
}

// Noise compresses badly, so the coded picture takes up much of the file and a cut at 0.6 lands
// inside it.
QByteArray NoisyHeic() { return LossyHeic(testing::NoiseImage(128, 96), 1); }
QByteArray NoisyAvif() {
  return testing::EncodeHeif(testing::NoiseImage(128, 96), HeifCodec::kAv1, Compression::kLossy, 1);
}

// A camera file whose picture claims a photometric interpretation that has no meaning.
QByteArray DngWithUnknownPhotometric() {
  QByteArray dng = Dng(testing::NoiseImage(128, 96), 1);
  // The search is for a little-endian TIFF entry: tag 0x0106, type 3, count 1. The length 8 is
  // given because the pattern contains zero bytes, at which a plain C string would end.
  const qsizetype entry = dng.indexOf(QByteArray("\x06\x01\x03\0\x01\0\0\0", 8));
  // The value follows the eight bytes of tag, type and count, low byte first: 0x39, 0x30 reads as
  // 0x3039, or 12345.
  dng[entry + 8] = 0x39;
  dng[entry + 9] = 0x30;
  return dng;
}

QByteArray NoisyJxl() { return testing::EncodeJxl(testing::NoiseImage(128, 96), Compression::kLossy); }

// Each row spoils one thing in an otherwise good file. 30000 x 20000 is 600 million pixels, about
// 2289 MiB at four bytes each, against the 1024 MiB allowed. Stating 32 x 24 leaves the coded
// frame at 128 x 96, four times as wide as claimed. The last row is also kTooLarge, but there
// libheif refuses the file, and its own message is part of the reason, so a libheif that words it
// differently would fail this row.
INSTANTIATE_TEST_SUITE_P(
    HeifJxlRaw, BadFileTest,
    ::testing::Values(
        BadFileCase{"TruncatedHeic", [] { return CutTo(NoisyHeic(), 0.6); }, LoadFailure::kTruncated,
                    "The file is truncated: the HEIF data ends before the picture does"},
        BadFileCase{"DamagedHeic", [] { return Damaged(NoisyHeic(), "mdat", 8); }, LoadFailure::kDamaged,
                    "The HEIF data is damaged (its coded picture cannot be decoded)"},
        BadFileCase{"TruncatedAvif", [] { return CutTo(NoisyAvif(), 0.6); }, LoadFailure::kTruncated,
                    "The file is truncated: the AVIF data ends before the picture does"},
        BadFileCase{"DamagedAvif", [] { return Damaged(NoisyAvif(), "mdat", 16); }, LoadFailure::kDamaged,
                    "The AVIF data is damaged (its coded picture cannot be decoded)"},
        BadFileCase{"TruncatedJxl", [] { return CutTo(NoisyJxl(), 0.6); }, LoadFailure::kTruncated,
                    "The file is truncated: the JPEG XL data ends before the picture does"},
        BadFileCase{"DamagedJxl", [] { return Damaged(NoisyJxl(), "\xFF\x0A", 2); }, LoadFailure::kDamaged,
                    "The JPEG XL data is damaged: libjxl cannot decode it"},
        BadFileCase{"TruncatedDng", [] { return CutTo(Dng(testing::NoiseImage(128, 96), 1), 0.6); },
                    LoadFailure::kTruncated, "The file is truncated: the camera data ends before the picture does"},
        BadFileCase{"DamagedDng", DngWithUnknownPhotometric, LoadFailure::kDamaged,
                    "The camera raw data is damaged (Unsupported file format or not RAW file)"},
        // Refused from the stated size alone, before anything is decoded.
        BadFileCase{"HeicTooLarge", [] { return WithStatedSize(NoisyHeic(), 30000, 20000); }, LoadFailure::kTooLarge,
                    "The picture is too large: decoding its 30000 x 20000 pixels would need more than the 1024 MiB "
                    "of memory allowed"},
        // A coded frame larger than the picture states is refused before it is decoded.
        BadFileCase{"AvifFrameLargerThanStated", [] { return WithStatedSize(NoisyAvif(), 32, 24); },
                    LoadFailure::kDamaged, "The AVIF data is damaged (its coded picture cannot be decoded)"},
        BadFileCase{"HeicPictureLargerThanStated", [] { return WithStatedSize(NoisyHeic(), 32, 24); },
                    LoadFailure::kDamaged, "The HEIF data is damaged (its coded picture cannot be decoded)"},
        BadFileCase{"HeicClaimingTheLargestSize", [] { return WithStatedSize(NoisyHeic(), 0x7FFFFFFF, 0x7FFFFFFF); },
                    LoadFailure::kTooLarge,
                    "The picture is too large: libheif refuses it (Memory allocation error: Security limit exceeded: "
                    "Image size 2147483647x2147483647 exceeds the maximum image size 119304647x119304647)"}),
    testing::CaseName{});

}  // namespace
}  // namespace skyloom::picture
