#include <QByteArray>
#include <QImage>

#include <libheif/heif.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

#include "picture/formats/heif/heif_decoder.h"
#include "picture/formats/heif/heif_grid_reader.h"
#include "picture/formats/qimage_edge.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/support/case_name.h"
#include "tests/support/format_encoders.h"
#include "tests/support/heif_grid_writer.h"
#include "tests/support/libheif_reference.h"

namespace skyloom::picture {
namespace {

using testing::DistanceBetween;
using testing::HeifChroma;
using testing::HeifCodec;
using testing::HeifPicture;

std::span<const unsigned char> Bytes(const QByteArray& data) {
  return {reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size())};
}

QImage Decoded(const QByteArray& file, Fit fit = Fit::kStretch) {
  DecodeOutcome decoded = DecodeHeif({Bytes(file), file.size(), {nullptr, fit}});
  if (const auto* error = std::get_if<LoadError>(&decoded)) {
    ADD_FAILURE() << error->reason.toStdString();
    return {};
  }
  return ImageOf(std::get<DecodedPicture>(decoded).area);
}

// The way the loader decodes `file`, from libheif's size and alpha of its primary picture.
HeifWay WayOf(const QByteArray& file) {
  heif_context* context = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  HeifWay way = HeifWay::kLibheif;
  if (heif_context_read_from_memory_without_copy(context, file.constData(), std::size_t(file.size()), nullptr).code ==
          heif_error_Ok &&
      heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
    way = HeifWayFor(ReadHeifMeta(Bytes(file)),
                     PixelSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)),
                     heif_image_handle_has_alpha_channel(handle) != 0);
  }
  heif_image_handle_release(handle);
  heif_context_free(context);
  return way;
}

// A smooth photo with vivid, noisy bars across its middle: colours near and past the edges of the range
// once coded lossily, which each pixel clips, and a dark band whose noise clips at black. With alpha, the
// opacity falls from opaque at the left to clear at the right, and a corner is clear.
QImage VividPhoto(int width, int height, bool alpha) {
  QImage image = testing::SmoothPhoto(width, height).convertToFormat(QImage::Format_ARGB32);
  const QRgb bars[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFF00, 0xFF400000};
  std::uint32_t state = 2024;
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = int(state >> 27) - 16;
      QRgb colour = line[x];
      if (y > height / 3 && y < height / 2) colour = bars[(x / 7 + y / 5) % 7];
      if (y >= height / 2 && y < height * 2 / 3) colour = qRgb(8, 6, 10);
      const auto noisy = [&](int channel) { return std::clamp(channel + noise, 0, 255); };
      const int opacity = !alpha ? 255 : (x > width * 7 / 8 && y > height * 7 / 8) ? 0 : 255 - 255 * x / width;
      line[x] = qRgba(noisy(qRed(colour)), noisy(qGreen(colour)), noisy(qBlue(colour)), opacity);
    }
  }
  return alpha ? image : image.convertToFormat(QImage::Format_RGB32);
}

// A picture the area shrinks, decoded from its planes by the program's decoders, against libheif's RGB of
// the same file put through the rules pixel by pixel: every pixel within one level, which rounding the
// colours once instead of pixel by pixel gives, however many pixels clip.
struct PlanesCase {
  std::string name;
  HeifPicture coding;
  bool alpha = false;
};
SKYLOOM_PRINT_CASE_BY_NAME(PlanesCase)

class HeifPlanesTest : public ::testing::TestWithParam<PlanesCase> {};

TEST_P(HeifPlanesTest, IsWithinOneLevelOfLibheifsPixels) {
  const QByteArray file = testing::EncodeHeifPicture(VividPhoto(1000, 750, GetParam().alpha), GetParam().coding);
  ASSERT_EQ(WayOf(file), HeifWay::kCodedPlanes);
  const QImage expected = testing::LibheifAreaPicture(file);
  ASSERT_FALSE(expected.isNull());
  const testing::PictureDistance distance = DistanceBetween(Decoded(file), expected);
  EXPECT_LE(distance.largest, 1) << distance.differing << " pixels differ, by up to " << distance.largest;
}

constexpr HeifCodec kHevc = HeifCodec::kHevc;
constexpr HeifCodec kAv1 = HeifCodec::kAv1;

INSTANTIATE_TEST_SUITE_P(
    HeifPlanes, HeifPlanesTest,
    ::testing::Values(PlanesCase{"Heic420", {.codec = kHevc}}, PlanesCase{"Avif420", {.codec = kAv1}},
                      PlanesCase{"Heic422", {.codec = kHevc, .chroma = HeifChroma::k422}},
                      PlanesCase{"Heic444", {.codec = kHevc, .chroma = HeifChroma::k444}},
                      PlanesCase{"Avif444", {.codec = kAv1, .chroma = HeifChroma::k444}},
                      PlanesCase{"HeicGrey", {.codec = kHevc, .chroma = HeifChroma::kGrey}},
                      PlanesCase{"AvifLimitedGrey", {.codec = kAv1, .chroma = HeifChroma::kGrey, .full_range = false}},
                      PlanesCase{"HeicTenBits", {.codec = kHevc, .bits = 10}},
                      PlanesCase{"AvifTwelveBits", {.codec = kAv1, .bits = 12}},
                      PlanesCase{"AvifTwelveBits444", {.codec = kAv1, .chroma = HeifChroma::k444, .bits = 12}},
                      PlanesCase{"HeicAlpha", {.codec = kHevc}, true}, PlanesCase{"AvifAlpha", {.codec = kAv1}, true},
                      PlanesCase{"AvifTwelveBitAlpha", {.codec = kAv1, .bits = 12}, true},
                      PlanesCase{"HeicLimitedRange", {.codec = kHevc, .full_range = false}},
                      PlanesCase{"AvifLimitedRange", {.codec = kAv1, .full_range = false}},
                      PlanesCase{"HeicBt709", {.codec = kHevc, .matrix = 1}},
                      PlanesCase{"AvifBt709LimitedRange", {.codec = kAv1, .matrix = 1, .full_range = false}},
                      PlanesCase{"HeicBt2020TenBits", {.codec = kHevc, .bits = 10, .matrix = 9}},
                      PlanesCase{"HeicTurnedQuarter", {.codec = kHevc, .orientation = 6}},
                      PlanesCase{"AvifMirrored", {.codec = kAv1, .orientation = 2}},
                      PlanesCase{"AvifTransposedAlpha", {.codec = kAv1, .orientation = 5}, true}),
    testing::CaseName());

// Where every pixel of a picture has the same colour, its pixels are libheif's exactly, in every layout; and
// with straight alpha over colours stored as they are (G, B and R, losslessly) the rules' own figures:
// 152 at 229 is 136.5 and 212 at 169 is 140.5 over black, which rounds up.
struct FlatCase {
  std::string name;
  std::function<QByteArray()> make;
};
SKYLOOM_PRINT_CASE_BY_NAME(FlatCase)

class HeifFlatPlanesTest : public ::testing::TestWithParam<FlatCase> {};

TEST_P(HeifFlatPlanesTest, AreLibheifsPixelsExactly) {
  const QByteArray file = GetParam().make();
  ASSERT_EQ(WayOf(file), HeifWay::kCodedPlanes);
  const QImage decoded = Decoded(file);
  EXPECT_EQ(DistanceBetween(decoded, testing::LibheifAreaPicture(file)).largest, 0);
}

QByteArray Flat(QRgb colour, const HeifPicture& coding) {
  QImage image(800, 600, QImage::Format_RGB32);
  image.fill(colour);
  return testing::EncodeHeifPicture(image, coding);
}

QByteArray FlatSamples(testing::HeifSamples samples, HeifCodec codec) {
  samples.width = 800;
  samples.height = 600;
  return testing::EncodeHeifSamples(samples, codec);
}

TEST(HeifStraightAlphaTest, IsPutOverBlackAsTheRulesSay) {
  const QByteArray file = FlatSamples({.left = {152, 0, 255, 229}, .right = {212, 255, 0, 169}}, kHevc);
  ASSERT_EQ(WayOf(file), HeifWay::kCodedPlanes);
  const QImage decoded = Decoded(file);
  EXPECT_EQ(decoded.pixel(160, 240), qRgb(137, 0, 229));
  EXPECT_EQ(decoded.pixel(480, 240), qRgb(141, 169, 0));
}

INSTANTIATE_TEST_SUITE_P(
    HeifPlanes, HeifFlatPlanesTest,
    ::testing::Values(
        FlatCase{"Heic420", [] { return Flat(0xFF2A7FD3, {.codec = kHevc, .quality = 90}); }},
        FlatCase{"Avif444Bt709",
                 [] { return Flat(0xFFD32A7F, {.codec = kAv1, .chroma = HeifChroma::k444, .matrix = 1}); }},
        FlatCase{"HeicTenBitsLimited",
                 [] { return Flat(0xFF11CC44, {.codec = kHevc, .bits = 10, .full_range = false}); }},
        FlatCase{"HeicLimitedGrey",
                 [] { return Flat(0xFF505050, {.codec = kHevc, .chroma = HeifChroma::kGrey, .full_range = false}); }},
        FlatCase{"HeicTwelveBitsAsStored",
                 [] {
                   return FlatSamples({.bits = 12, .left = {15, 1023, 4095}, .right = {2055, 31, 47}}, kHevc);
                 }},
        FlatCase{"AvifAlphaAsStored",
                 [] {
                   return FlatSamples({.left = {152, 0, 255, 229}, .right = {212, 255, 0, 169}}, kAv1);
                 }},
        FlatCase{
            "HeicTenBitAlphaAsStored",
            [] {
              return FlatSamples({.bits = 10, .left = {1023, 512, 0, 1023}, .right = {1023, 1023, 1023, 255}}, kHevc);
            }}),
    testing::CaseName());

// The colour profile of the colr box is the picture's, whatever the coded sequence says: an AVIF coded
// with BT.601 whose box is made to say BT.709 is shown as BT.709, as libheif shows it.
TEST(HeifColourProfileTest, TheFilesProfileComesBeforeTheSequences) {
  QByteArray file = testing::EncodeHeifPicture(VividPhoto(800, 600, false), {.codec = kAv1, .matrix = 6});
  const qsizetype colr = file.indexOf("colrnclx");
  ASSERT_GE(colr, 0);
  // After the box type and colour type: primaries and transfer in two bytes each, then the matrix.
  ASSERT_EQ(file[colr + 8 + 5], char(6));
  file[colr + 8 + 5] = char(1);
  const testing::PictureDistance distance = DistanceBetween(Decoded(file), testing::LibheifAreaPicture(file));
  EXPECT_LE(distance.largest, 1) << distance.differing << " pixels differ, by up to " << distance.largest;
}

// Cropped and padded, the part of the picture shown is shrunk from its planes as the whole picture is.
struct FitCase {
  std::string name;
  std::function<QByteArray()> make;
  Fit fit;
};
SKYLOOM_PRINT_CASE_BY_NAME(FitCase)

class HeifPlanesFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(HeifPlanesFitTest, IsWithinOneLevelOfLibheifsPixels) {
  const QByteArray file = GetParam().make();
  const QImage expected = testing::LibheifAreaPicture(file, GetParam().fit);
  ASSERT_FALSE(expected.isNull());
  const testing::PictureDistance distance = DistanceBetween(Decoded(file, GetParam().fit), expected);
  EXPECT_LE(distance.largest, 1) << distance.differing << " pixels differ, by up to " << distance.largest;
}

INSTANTIATE_TEST_SUITE_P(
    HeifPlanes, HeifPlanesFitTest,
    ::testing::Values(
        // 1000 x 600 is wider than the area's 4:3: cropped at the sides, padded above and below.
        FitCase{"HeicCropped", [] { return testing::EncodeHeifPicture(VividPhoto(1000, 600, false), {}); }, Fit::kCrop},
        FitCase{"AvifPaddedWithAlpha",
                [] { return testing::EncodeHeifPicture(VividPhoto(1000, 600, true), {.codec = kAv1}); }, Fit::kPad},
        // The middle of 1001 x 600 starts at an odd column, halfway through a chroma sample.
        FitCase{"AvifOddWidthCropped",
                [] { return testing::EncodeHeifPicture(VividPhoto(1001, 600, false), {.codec = kAv1}); }, Fit::kCrop},
        FitCase{"HeicTurnedCropped",
                [] { return testing::EncodeHeifPicture(VividPhoto(1000, 600, false), {.orientation = 6}); },
                Fit::kCrop},
        FitCase{"GridPadded",
                [] {
                  return testing::EncodeHeifGrid(testing::SmoothPhoto(900, 500), QSize(256, 256), kHevc,
                                                 testing::Compression::kLossy);
                },
                Fit::kPad}),
    testing::CaseName());

// Which files are decoded from their planes and which by libheif.
struct WayCase {
  std::string name;
  std::function<QByteArray()> make;
  HeifWay way;
};
SKYLOOM_PRINT_CASE_BY_NAME(WayCase)

class HeifWayTest : public ::testing::TestWithParam<WayCase> {};

TEST_P(HeifWayTest, IsTheWayTheLoaderTakes) { EXPECT_EQ(WayOf(GetParam().make()), GetParam().way); }

// A grid of one tile cut by a clean aperture property ('clap' and eight 32-bit fields).
QByteArray GridOfACroppedTile(const QByteArray& file) {
  testing::CodedPicture picture = testing::CodedPrimary(file);
  QByteArray clap(
      "\0\0\0\x28"
      "clap",
      8);
  for (int field = 0; field < 8; ++field) clap += QByteArray("\0\0\0\1", 4);
  picture.properties.push_back(clap);
  testing::GridFile grid;
  grid.size = QSize(64, 64);
  return testing::WriteHeifGrid({picture}, grid);
}

INSTANTIATE_TEST_SUITE_P(
    HeifPlanes, HeifWayTest,
    ::testing::Values(
        WayCase{"ShrunkHeic", [] { return testing::EncodeHeifPicture(VividPhoto(800, 600, false), {}); },
                HeifWay::kCodedPlanes},
        // Enlarged: converted pixel by pixel, then stretched.
        WayCase{"EnlargedAvif", [] { return testing::EncodeHeifPicture(VividPhoto(64, 48, true), {.codec = kAv1}); },
                HeifWay::kCodedPlanes},
        WayCase{"Grid",
                [] {
                  return testing::EncodeHeifGrid(testing::SmoothPhoto(700, 500), QSize(256, 256), kHevc,
                                                 testing::Compression::kLossy);
                },
                HeifWay::kTileRows},
        WayCase{"GridOfAv1Tiles",
                [] {
                  return testing::EncodeHeifGrid(testing::SmoothPhoto(150, 100), QSize(64, 64), kAv1,
                                                 testing::Compression::kLossy);
                },
                HeifWay::kLibheif},
        WayCase{"GridOfACroppedTile",
                [] { return GridOfACroppedTile(testing::EncodeHeifPicture(VividPhoto(64, 64, false), {})); },
                HeifWay::kLibheif}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
