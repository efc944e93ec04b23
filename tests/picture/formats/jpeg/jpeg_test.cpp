#include <QImageReader>

#include <turbojpeg.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>
#include <span>
#include <string>
#include <variant>

#include "picture/formats/qimage_edge.h"
#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/formats/jpeg/jpeg_coefficient_arrays.h"
#include "picture/formats/jpeg/jpeg_decoder.h"
#include "picture/formats/jpeg/jpeg_layout.h"
#include "picture/formats/jpeg/jpeg_scan_filter.h"
#include "picture/pipeline/orientation.h"
#include "picture/picture_loader.h"
#include "picture/pipeline/pixel_rules.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/picture/formats/jpeg/jpeg_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

using testing::ChannelDistance;
using testing::Encode;
using testing::FixtureFolder;

std::span<const unsigned char> Bytes(const QByteArray& bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

using testing::Describe;

// A photo stored sideways or mirrored, with the EXIF orientation that says so, comes out upright.
// Stored quadrants: A top left, B top right, C bottom left, D bottom right.
struct OrientationCase {
  const char* name;
  int orientation;
  bool big_endian;
  QSize stored_size;
  const char* upright;  // quadrants after turning: top left, top right, bottom left, bottom right
};
SKYLOOM_PRINT_CASE_BY_NAME(OrientationCase)

class OrientationTest : public ::testing::TestWithParam<OrientationCase> {};

using testing::QuadrantColor;

TEST_P(OrientationTest, PictureComesOutUpright) {
  const OrientationCase& param = GetParam();
  const QByteArray jpeg = testing::WithExifOrientation(
      Encode(testing::QuadrantImage(param.stored_size.width(), param.stored_size.height()), "jpeg", 95),
      param.orientation, param.big_endian);
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("turned.jpg", jpeg));
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  ASSERT_EQ(ImageOf(result.picture).size(), QSize(640, 480));
  const QPoint centres[] = {{160, 120}, {480, 120}, {160, 360}, {480, 360}};
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    EXPECT_LE(ChannelDistance(ImageOf(result.picture).pixel(centres[quadrant]), QuadrantColor(param.upright[quadrant])),
              8)
        << "quadrant " << quadrant << " should be " << param.upright[quadrant];
  }
}

INSTANTIATE_TEST_SUITE_P(Orientations, OrientationTest,
                         ::testing::Values(OrientationCase{"Upright", 1, true, {320, 240}, "ABCD"},
                                           OrientationCase{"MirroredLeftToRight", 2, true, {320, 240}, "BADC"},
                                           OrientationCase{"HalfTurn", 3, true, {320, 240}, "DCBA"},
                                           OrientationCase{"MirroredTopToBottom", 4, true, {320, 240}, "CDAB"},
                                           OrientationCase{"Transposed", 5, true, {240, 320}, "ACBD"},
                                           OrientationCase{"QuarterClockwise", 6, true, {240, 320}, "CADB"},
                                           OrientationCase{"Transversed", 7, true, {240, 320}, "DBCA"},
                                           OrientationCase{"QuarterAnticlockwise", 8, true, {240, 320}, "BDAC"},
                                           OrientationCase{"QuarterClockwiseIntel", 6, false, {240, 320}, "CADB"},
                                           OrientationCase{"HalfTurnIntel", 3, false, {320, 240}, "DCBA"},
                                           OrientationCase{
                                               "QuarterClockwiseReducedScale", 6, true, {1500, 2000}, "CADB"}),
                         testing::CaseName());

// The smallest DCT scale that still covers the target, and the size it gives.
struct ScaleCase {
  const char* name;
  QSize jpeg;
  QSize target;
  int numerator;
  int denominator;
  QSize scaled;
};
SKYLOOM_PRINT_CASE_BY_NAME(ScaleCase)

class JpegScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(JpegScaleTest, ChoosesTheSmallestCoveringScale) {
  const ScaleCase& param = GetParam();
  const JpegScale scale = ChooseJpegScale(param.jpeg.width(), param.jpeg.height(), SizeOf(param.target));
  EXPECT_EQ(scale.numerator, param.numerator);
  EXPECT_EQ(scale.denominator, param.denominator);
  EXPECT_EQ(QSizeOf(scale.size), param.scaled);
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegScaleTest,
                         ::testing::Values(ScaleCase{"Photo24Mp", {6000, 4000}, {640, 480}, 1, 8, {750, 500}},
                                           ScaleCase{"Photo12Mp", {4000, 3000}, {640, 480}, 1, 4, {1000, 750}},
                                           ScaleCase{"ExactlyTwiceTheArea", {1280, 960}, {640, 480}, 1, 2, {640, 480}},
                                           ScaleCase{"AreaSize", {640, 480}, {640, 480}, 1, 1, {640, 480}},
                                           ScaleCase{"Small", {320, 240}, {640, 480}, 1, 1, {320, 240}},
                                           ScaleCase{"Square", {1000, 1000}, {640, 480}, 3, 4, {750, 750}},
                                           ScaleCase{"ToBeTurnedSideways", {2000, 1500}, {480, 640}, 1, 2, {1000, 750}},
                                           ScaleCase{
                                               "TooShortForAnyReduction", {5000, 400}, {640, 480}, 1, 1, {5000, 400}}),
                         testing::CaseName());

TEST(JpegDecodeTest, ReducedScaleGivesThePictureOfAFullDecode) {
  const QByteArray jpeg = Encode(testing::SmoothPhoto(2560, 1920), "jpeg", 92);
  FixtureFolder folder;
  const QString path = folder.Write("photo.jpg", jpeg);
  const LoadResult reduced = LoadPicture(path);
  ASSERT_TRUE(reduced.IsLoaded()) << Describe(reduced);
  QImageReader reader(path);
  const QImage full = PictureFromImage(reader.read());
  ASSERT_EQ(full.size(), QSize(640, 480));
  const QImage picture = ImageOf(reduced.picture);
  double total = 0;
  int largest = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int distance = ChannelDistance(picture.pixel(x, y), full.pixel(x, y));
      total += distance;
      largest = std::max(largest, distance);
    }
  }
  EXPECT_LT(total / (640 * 480), 1.0);
  EXPECT_LE(largest, 6);
}

TEST(JpegDecodeTest, CmykJpegGivesTheColoursQtShows) {
  const QByteArray jpeg = testing::CmykJpeg(96, 64);
  FixtureFolder folder;
  const QString path = folder.Write("print.jpg", jpeg);
  const LoadResult result = LoadPicture(path);
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  QImageReader reader(path);
  const QImage expected = PictureFromImage(reader.read());
  const QImage picture = ImageOf(result.picture);
  int largest = 0;
  for (int y = 0; y < 480; y += 7) {
    for (int x = 0; x < 640; x += 7)
      largest = std::max(largest, ChannelDistance(picture.pixel(x, y), expected.pixel(x, y)));
  }
  EXPECT_LE(largest, 2);
}

// Inverted inks C, M, Y, K = 200, 100, 50, 201 give round(200 x 201 / 255) = round(157.65) = 158 red,
// round(78.82) = 79 green and round(39.41) = 39 blue, where truncating would give 157 and 78.
struct CmykCase {
  const char* name;
  bool ycck;
};
SKYLOOM_PRINT_CASE_BY_NAME(CmykCase)

class CmykTest : public ::testing::TestWithParam<CmykCase> {};

TEST_P(CmykTest, InksAreMultipliedByTheBlackAndRounded) {
  FixtureFolder folder;
  const LoadResult result =
      LoadPicture(folder.Write("print.jpg", testing::FlatCmykJpeg(64, 48, {200, 100, 50, 201}, GetParam().ycck)));
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  EXPECT_EQ(ImageOf(result.picture).pixel(320, 240), 0xFF9E4F27u);
  EXPECT_EQ(ImageOf(result.picture).pixel(0, 0), 0xFF9E4F27u);
}

INSTANTIATE_TEST_SUITE_P(ColourSpaces, CmykTest, ::testing::Values(CmykCase{"Cmyk", false}, CmykCase{"Ycck", true}),
                         testing::CaseName());

// A few stray bytes before a marker (common after some editors, and before the end marker in camera files)
// leave every pixel there, wherever they are.
struct StrayBytesCase {
  const char* name;
  const char* marker;  // the stray bytes go before its first occurrence
};
SKYLOOM_PRINT_CASE_BY_NAME(StrayBytesCase)

class StrayBytesTest : public ::testing::TestWithParam<StrayBytesCase> {};

TEST_P(StrayBytesTest, AreToleratedBeforeAnyMarker) {
  const QByteArray clean = Encode(testing::QuadrantImage(640, 480), "jpeg", 95);
  const QByteArray marker(GetParam().marker, 2);
  const qsizetype at = GetParam().marker[1] == '\xD9' ? clean.size() - 2 : clean.indexOf(marker);
  ASSERT_GT(at, 0);
  const QByteArray padded = clean.left(at) + QByteArray("\0\0\0", 3) + clean.mid(at);
  FixtureFolder folder;
  const LoadResult from_clean = LoadPicture(folder.Write("clean.jpg", clean));
  const LoadResult from_padded = LoadPicture(folder.Write("padded.jpg", padded));
  ASSERT_TRUE(from_clean.IsLoaded()) << Describe(from_clean);
  ASSERT_TRUE(from_padded.IsLoaded()) << Describe(from_padded);
  EXPECT_EQ(from_padded.picture, from_clean.picture);
}

INSTANTIATE_TEST_SUITE_P(Places, StrayBytesTest,
                         ::testing::Values(StrayBytesCase{"BeforeTheQuantisationTables", "\xFF\xDB"},
                                           StrayBytesCase{"BeforeTheFrame", "\xFF\xC0"},
                                           StrayBytesCase{"BeforeTheHuffmanTables", "\xFF\xC4"},
                                           StrayBytesCase{"BeforeTheScan", "\xFF\xDA"},
                                           StrayBytesCase{"BeforeTheEndMarker", "\xFF\xD9"}),
                         testing::CaseName());

// A scan with far too little data for the blocks it covers is refused before the decoder walks them:
// 22000 x 22000 grey pixels are 2750 x 2750 blocks, and the scans of a 64 x 48 picture hold a few bytes.
TEST(JpegDecodeTest, ScanTooShortForItsBlocksIsRefusedBeforeDecoding) {
  const QImage grey = testing::SmoothPhoto(64, 48).convertToFormat(QImage::Format_Grayscale8);
  FixtureFolder folder;
  const LoadResult result = LoadPicture(
      folder.Write("huge.jpg", testing::WithFrameSize(testing::EncodeProgressiveJpeg(grey), 22000, 22000)));
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_EQ(result.error->failure, LoadFailure::kDamaged);
  const std::string reason = result.error->reason.toStdString();
  EXPECT_EQ(reason.rfind("The JPEG data is damaged (scan 1 holds ", 0), 0u) << reason;
  EXPECT_NE(reason.find("bytes, too few for its 7562500 blocks)"), std::string::npos) << reason;
}

QImage Texture(int width, int height);
QImage WholeDecodeFittedToArea(const QByteArray& jpeg, int orientation);

// More scans than any encoder writes are refused before decoding: 500 load, 501 do not. The repeated DC
// scan sets the same coefficients again, so every one of them decodes to the picture of two scans.
TEST(JpegDecodeTest, FiveHundredScansLoadAndOneMoreIsRefused) {
  FixtureFolder folder;
  const LoadResult two = LoadPicture(folder.Write("two.jpg", testing::JpegOfRepeatedScans(2)));
  ASSERT_TRUE(two.IsLoaded()) << Describe(two);
  const LoadResult most = LoadPicture(folder.Write("most.jpg", testing::JpegOfRepeatedScans(500)));
  ASSERT_TRUE(most.IsLoaded()) << Describe(most);
  EXPECT_EQ(most.picture, two.picture);
  const LoadResult over = LoadPicture(folder.Write("over.jpg", testing::JpegOfRepeatedScans(501)));
  ASSERT_FALSE(over.IsLoaded());
  EXPECT_EQ(Describe(over), "The JPEG data is damaged (it has more than 500 scans)");
}

// Marker structure the decoding does not expect is refused with what it is before the layout is used:
// a second frame after a scan once left the scans naming components of another frame, which the
// progressive scan filter read and wrote past its arrays for. Each row changes the pieces of a small
// progressive YCbCr picture (SOI, APP0, two DQT, SOF2, then DHT and SOS pieces, EOI).
struct StructureCase {
  const char* name;
  std::function<void(std::vector<QByteArray>&)> change;
  const char* reason;
};
SKYLOOM_PRINT_CASE_BY_NAME(StructureCase)

class UnexpectedStructureTest : public ::testing::TestWithParam<StructureCase> {};

std::vector<QByteArray> ProgressivePieces() {
  return testing::JpegPieces(testing::EncodeJpeg(Texture(48, 32), {2, 2, true, 0, 90}));
}

std::size_t IndexOf(const std::vector<QByteArray>& pieces, int marker, int occurrence = 0) {
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    if (testing::PieceMarker(pieces[index]) == marker && occurrence-- == 0) return index;
  }
  ADD_FAILURE() << "no marker " << marker;
  return 0;
}

constexpr int kFrame = 0xC2;
constexpr int kScan = 0xDA;

// After the first scan: `frame`, then `after` (more pieces), then the picture's own frame again.
void FrameBetweenScans(std::vector<QByteArray>& pieces, const QByteArray& frame, const QByteArray& after) {
  const QByteArray own_frame = pieces[IndexOf(pieces, kFrame)];
  const auto at = pieces.begin() + std::ptrdiff_t(IndexOf(pieces, kScan) + 1);
  pieces.insert(at, {frame, after, own_frame});
}

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

TEST_P(UnexpectedStructureTest, IsRefusedBeforeTheLayoutIsUsed) {
  std::vector<QByteArray> pieces = ProgressivePieces();
  GetParam().change(pieces);
  QByteArray jpeg;
  for (const QByteArray& piece : pieces) jpeg += piece;
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("structure.jpg", jpeg));
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_EQ(result.error->failure, LoadFailure::kDamaged);
  EXPECT_EQ(Describe(result), std::string("The JPEG data is damaged (") + GetParam().reason + ")");
}

INSTANTIATE_TEST_SUITE_P(
    Streams, UnexpectedStructureTest,
    ::testing::Values(
        // Eight components of 1 x 1 after the DC scan, an AC scan of the eighth, then the frame again:
        // the later scans' indices would run past the first frame's three.
        StructureCase{"FrameOfMoreComponentsBetweenScans",
                      [](std::vector<QByteArray>& pieces) {
                        FrameBetweenScans(pieces,
                                          Hex("FFC2002008002000300801110002110003110004110005110006110007110008110"
                                              "0"),
                                          Hex("FFDA000801080001 3F00 00"));
                      },
                      "it has a second frame header"},
        StructureCase{"GreyFrameAfterAScan",
                      [](std::vector<QByteArray>& pieces) {
                        FrameBetweenScans(pieces, Hex("FFC2000B08002000300101 1100"), QByteArray());
                      },
                      "it has a second frame header"},
        StructureCase{"FrameTwiceBeforeAnyScan",
                      [](std::vector<QByteArray>& pieces) {
                        const std::size_t frame = IndexOf(pieces, kFrame);
                        pieces.insert(pieces.begin() + std::ptrdiff_t(frame), pieces[frame]);
                      },
                      "it has a second frame header"},
        StructureCase{"ScanBeforeTheFrame",
                      [](std::vector<QByteArray>& pieces) {
                        const std::size_t scan = IndexOf(pieces, kScan);
                        pieces.insert(pieces.begin() + std::ptrdiff_t(IndexOf(pieces, kFrame)), pieces[scan]);
                      },
                      "a scan comes before the frame header"},
        // The second scan is an AC scan of the luma, component 1: named 9.
        StructureCase{"ScanOfAComponentTheFrameLacks",
                      [](std::vector<QByteArray>& pieces) { pieces[IndexOf(pieces, kScan, 1)][5] = 9; },
                      "a scan names a component the frame does not have"},
        // The first scan carries the DC of components 1, 2 and 3: the second named 1 again.
        StructureCase{"ScanNamingAComponentTwice",
                      [](std::vector<QByteArray>& pieces) { pieces[IndexOf(pieces, kScan)][7] = 1; },
                      "a scan names a component twice"},
        StructureCase{"ScanOfMoreComponentsThanItsHeaderHolds",
                      [](std::vector<QByteArray>& pieces) { pieces[IndexOf(pieces, kScan)][4] = 5; },
                      "a scan header is malformed"},
        StructureCase{"FrameOfMoreComponentsThanItsHeaderHolds",
                      [](std::vector<QByteArray>& pieces) { pieces[IndexOf(pieces, kFrame)][9] = 4; },
                      "its frame header is malformed"}),
    testing::CaseName());

// Arithmetic coding: a flat picture codes to the same few bytes at any size, so a huge one over a few
// bytes is what a flat one looks like. The scans may walk 2^24 blocks over any data, and a block more for
// each 1024th of a byte; one row of blocks more is refused, before decoding.
TEST(JpegLayoutTest, ArithmeticScansWalkTheFreeBlocksAndOnlyAsManyMoreAsTheirBytesAllow) {
  const QImage flat(64, 48, QImage::Format_Grayscale8);
  QImage grey = flat;
  grey.fill(128);
  const QByteArray jpeg = testing::EncodeJpeg(grey, {1, 1, false, 0, 90, true, true});
  const JpegLayout small = ReadJpegLayout(Bytes(jpeg));
  ASSERT_TRUE(small.arithmetic);
  ASSERT_EQ(small.scans.size(), 1u);
  const std::int64_t bytes = std::int64_t(small.scans[0].end - small.scans[0].data_begin);
  // 4096 blocks a row of blocks 32768 pixels wide.
  const std::int64_t rows = (kFreeArithmeticBlocks + bytes * kArithmeticBlocksPerByte) / 4096;
  const QByteArray at_the_bound = testing::WithFrameSize(jpeg, 32768, int(rows * 8));
  EXPECT_FALSE(StarvedArithmeticScans(ReadJpegLayout(Bytes(at_the_bound))).has_value());
  const QByteArray past_it = testing::WithFrameSize(jpeg, 32768, int(rows * 8 + 8));
  const std::optional<ScanTotals> starved = StarvedArithmeticScans(ReadJpegLayout(Bytes(past_it)));
  ASSERT_TRUE(starved.has_value());
  EXPECT_EQ(starved->bytes, bytes);
  EXPECT_EQ(starved->blocks, 4096 * (rows + 1));
  // Huffman coding has a floor of its own for every scan.
  const QByteArray huffman = testing::WithFrameSize(testing::EncodeJpeg(grey, {1, 1, false, 0, 90, true}), 65500, 65500);
  EXPECT_FALSE(StarvedArithmeticScans(ReadJpegLayout(Bytes(huffman))).has_value());
}

// Flat arithmetic-coded pictures stated far larger than their data, sequential and progressive, are
// refused with their bytes and blocks; at the free blocks one loads.
struct ArithmeticCase {
  const char* name;
  bool progressive;
  QSize stated;
  const char* reason;  // null: it loads
};
SKYLOOM_PRINT_CASE_BY_NAME(ArithmeticCase)

class ArithmeticFloorTest : public ::testing::TestWithParam<ArithmeticCase> {};

TEST_P(ArithmeticFloorTest, HugeFlatPictureOfFewBytesIsRefused) {
  const ArithmeticCase& row = GetParam();
  QImage grey(64, 48, QImage::Format_Grayscale8);
  grey.fill(128);
  const QByteArray jpeg = testing::WithFrameSize(
      testing::EncodeJpeg(grey, {1, 1, row.progressive, 0, 90, true, true}), row.stated.width(), row.stated.height());
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("flat.jpg", jpeg));
  if (row.reason == nullptr) {
    EXPECT_TRUE(result.IsLoaded()) << Describe(result);
    return;
  }
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_EQ(result.error->failure, LoadFailure::kDamaged);
  const std::string reason = Describe(result);
  EXPECT_EQ(reason.rfind("The JPEG data is damaged (its arithmetic-coded scans hold ", 0), 0u) << reason;
  EXPECT_NE(reason.find(row.reason), std::string::npos) << reason;
}

// 65500 x 65500 pixels are 8188 x 8188 blocks, 67 043 344, walked by each scan: the standard progression
// of a grey picture has six.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ArithmeticFloorTest,
    ::testing::Values(ArithmeticCase{"Sequential", false, {65500, 65500}, ", too few for their 67043344 blocks)"},
                      ArithmeticCase{"Progressive", true, {65500, 65500}, ", too few for their 402260064 blocks)"},
                      ArithmeticCase{"AtTheFreeBlocks", false, {32768, 32768}, nullptr}),
    testing::CaseName());

// A camera's JPEG preview goes through the same decoder as a JPEG file: it comes out with the pixels of a
// whole decode fitted to the area, turned as the camera file says rather than by any EXIF of its own;
// the sensor's size stays the one reported; and the decoder's checks refuse a preview that states far
// more than it holds, naming it.
TEST(JpegPreviewTest, IsDecodedAsAJpegFileTurnedAsTheCameraFileSays) {
  const QByteArray jpeg = testing::WithExifOrientation(testing::EncodeJpeg(Texture(1300, 975), {}), 6, true);
  auto decoded = DecodeJpegPreview({Bytes(jpeg), 0, {}}, ExifTransformation(3), PixelSize(4000, 3000));
  ASSERT_TRUE(std::holds_alternative<DecodedPicture>(decoded)) << std::get<LoadError>(decoded).reason.toStdString();
  EXPECT_EQ(ImageOf(std::get<DecodedPicture>(decoded).area), WholeDecodeFittedToArea(jpeg, 3));
  EXPECT_EQ(std::get<DecodedPicture>(decoded).upright_size, PixelSize(4000, 3000));
}

TEST(JpegPreviewTest, StatingFarMoreThanItHoldsIsRefusedNamingThePreview) {
  const QImage grey = testing::SmoothPhoto(64, 48).convertToFormat(QImage::Format_Grayscale8);
  const QByteArray jpeg = testing::WithFrameSize(testing::EncodeProgressiveJpeg(grey), 28000, 28000);
  auto decoded = DecodeJpegPreview({Bytes(jpeg), 0, {}}, {}, PixelSize(28000, 28000));
  ASSERT_TRUE(std::holds_alternative<LoadError>(decoded));
  const LoadError& error = std::get<LoadError>(decoded);
  EXPECT_EQ(error.failure, LoadFailure::kDamaged);
  EXPECT_EQ(error.reason.toStdString().rfind("The camera's JPEG preview is damaged (scan 1 holds ", 0), 0u)
      << error.reason.toStdString();
}

TEST(JpegDecodeTest, DataAfterTheEndOfImageIsIgnored) {
  const QByteArray clean = Encode(testing::QuadrantImage(640, 480), "jpeg", 95);
  FixtureFolder folder;
  const LoadResult from_clean = LoadPicture(folder.Write("clean.jpg", clean));
  const LoadResult from_trailed = LoadPicture(folder.Write("trailed.jpg", clean + QByteArray(5000, '\x5A')));
  ASSERT_TRUE(from_trailed.IsLoaded()) << Describe(from_trailed);
  EXPECT_EQ(from_trailed.picture, from_clean.picture);
}

// A segment's length that cannot be right is damage, told apart from a file cut short inside a segment.
// The encoder's stream starts with SOI, then the length of its first segment at bytes 4 and 5.
struct SegmentLengthCase {
  const char* name;
  int first_segment_length;  // written over the first segment's; -1 keeps it
  int kept_bytes;            // the file cut to this many; -1 keeps all
  LoadFailure failure;
  const char* reason;
};
SKYLOOM_PRINT_CASE_BY_NAME(SegmentLengthCase)

class SegmentLengthTest : public ::testing::TestWithParam<SegmentLengthCase> {};

TEST_P(SegmentLengthTest, IsReportedAsWhatHappenedToTheFile) {
  const SegmentLengthCase& row = GetParam();
  QByteArray bytes = Encode(testing::SmoothPhoto(320, 240), "jpeg", 90);
  ASSERT_LT(bytes.size(), 0xFFFF);
  ASSERT_EQ(bytes.right(2), QByteArray("\xFF\xD9"));
  if (row.first_segment_length >= 0) {
    bytes[4] = char(row.first_segment_length >> 8);
    bytes[5] = char(row.first_segment_length & 0xFF);
  }
  if (row.kept_bytes >= 0) bytes.truncate(row.kept_bytes);
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("photo.jpg", bytes));
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_EQ(result.error->failure, row.failure) << Describe(result);
  EXPECT_EQ(result.error->reason.toStdString(), row.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, SegmentLengthTest,
    ::testing::Values(
        SegmentLengthCase{"UnderTwo", 1, -1, LoadFailure::kDamaged,
                          "The JPEG data is damaged (a marker segment states a length the file does not have)"},
        SegmentLengthCase{"PastTheEndOfAWholeFile", 0xFFFF, -1, LoadFailure::kDamaged,
                          "The JPEG data is damaged (a marker segment states a length the file does not have)"},
        SegmentLengthCase{"FileCutInsideTheSegment", -1, 10, LoadFailure::kTruncated,
                          "The file is truncated: the JPEG data ends before the picture does"}),
    testing::CaseName());

// Marker structures read without decoding. Segments are written out byte by byte.
struct LayoutCase {
  const char* name;
  QByteArray bytes;
  bool complete;
  int orientation;
};
SKYLOOM_PRINT_CASE_BY_NAME(LayoutCase)

class JpegLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(JpegLayoutTest, ReadsTheStructureWithinTheBytes) {
  const LayoutCase& param = GetParam();
  const JpegLayout layout = ReadJpegLayout(Bytes(param.bytes));
  EXPECT_EQ(layout.complete, param.complete);
  EXPECT_EQ(layout.orientation, param.orientation);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, JpegLayoutTest,
    ::testing::Values(
        // SOI, SOF0 1 x 1 grey, SOS, two data bytes with a stuffed FF 00 and a restart marker, EOI.
        LayoutCase{"Minimal",
                   Hex("FFD8"
                       "FFC0000B08000100010101 1100"
                       "FFDA000801010000 3F00"
                       "12FF00FFD034"
                       "FFD9"),
                   true, 1},
        LayoutCase{"EndOfImageBeforeAnyScan",
                   Hex("FFD8"
                       "FFC0000B080001000101011100"
                       "FFD9"),
                   false, 1},
        LayoutCase{"ScanDataRunsOut",
                   Hex("FFD8"
                       "FFC0000B080001000101011100"
                       "FFDA00080101000000 3F00"
                       "1234FF00"),
                   false, 1},
        LayoutCase{"SegmentLongerThanTheFile",
                   Hex("FFD8"
                       "FFE1FFFF4578696600"),
                   false, 1},
        LayoutCase{"FillBytesBeforeMarkers",
                   Hex("FFD8"
                       "FFFFFFC0000B080001000101011100"
                       "FFDA000801010000003F00"
                       "56FFFFFFD9"),
                   true, 1},
        // EXIF, big-endian, IFD0 with the orientation entry set to 6.
        LayoutCase{"ExifOrientation",
                   Hex("FFD8"
                       "FFE10022"
                       "457869660000"
                       "4D4D002A00000008"
                       "0001"
                       "011200030000000100060000"
                       "00000000"
                       "FFC0000B080001000101011100"
                       "FFDA000801010000003F00"
                       "00"
                       "FFD9"),
                   true, 6},
        // The IFD offset points far past the segment: the orientation is not trusted.
        LayoutCase{"ExifDirectoryOutsideTheBlock",
                   Hex("FFD8"
                       "FFE10022"
                       "457869660000"
                       "4D4D002A0000FF00"
                       "0001"
                       "011200030000000100060000"
                       "00000000"
                       "FFC0000B080001000101011100"
                       "FFDA000801010000003F00"
                       "00"
                       "FFD9"),
                   true, 1},
        LayoutCase{"ExifOrientationOutOfRange",
                   Hex("FFD8"
                       "FFE10022"
                       "457869660000"
                       "4D4D002A00000008"
                       "0001"
                       "011200030000000100090000"
                       "00000000"
                       "FFC0000B080001000101011100"
                       "FFDA000801010000003F00"
                       "00"
                       "FFD9"),
                   true, 1}),
    testing::CaseName());

// The end of a scan's data is looked for many bytes at a time: wherever a stuffed pair, a restart marker,
// fill bytes or the ending marker fall against those steps, the scan ends at the ending marker and at
// nothing before it.
TEST(JpegLayoutTest, ScanEndsAtItsMarkerWhereverTheDataPutsIt) {
  const QByteArray headers = Hex("FFD8 FFC0000B080001000101011100 FFDA000801010000003F00");
  struct Insert {
    const char* name;
    const char* bytes;
  };
  for (const Insert insert : {Insert{"stuffed pair", "FF00"}, Insert{"restart marker", "FFD3"},
                              Insert{"fill before a stuffed byte", "FFFF00"}, Insert{"nothing", ""}}) {
    for (int at = 0; at <= 40; ++at) {
      SCOPED_TRACE(::testing::Message() << insert.name << " at " << at);
      const QByteArray data = QByteArray(at, '\x12') + Hex(insert.bytes) + QByteArray(40 - at, '\x34');
      const JpegLayout layout = ReadJpegLayout(Bytes(headers + data + Hex("FFFFD9")));
      ASSERT_TRUE(layout.complete);
      ASSERT_EQ(layout.scans.size(), 1u);
      EXPECT_EQ(layout.scans[0].end, std::size_t(headers.size() + data.size()));
    }
  }
  // A marker inside the data ends the scan there, and a prefix in the last byte leaves the data unended.
  for (int at = 0; at <= 40; ++at) {
    SCOPED_TRACE(::testing::Message() << "end of image at " << at);
    const QByteArray data = QByteArray(at, '\x12') + Hex("FFD9") + QByteArray(40 - at, '\x34');
    const JpegLayout layout = ReadJpegLayout(Bytes(headers + data));
    ASSERT_TRUE(layout.complete);
    EXPECT_EQ(layout.scans[0].end, std::size_t(headers.size() + at));
    EXPECT_FALSE(ReadJpegLayout(Bytes(headers + QByteArray(at, '\x12') + Hex("FF"))).complete);
  }
}

TEST(JpegLayoutTest, ProgressiveFrameNeedsTheCoefficientsOfTheWholeImage) {
  // 60000 x 60000 in 4:2:0: 7500 x 7500 luma blocks and 3750 x 3750 blocks of each chroma component,
  // 128 bytes each: 7 200 000 000 + 2 x 1 800 000 000; a pointer of 8 bytes to each of the 7500 + 2 x 3750
  // rows, 120 000; and 65 536 for rounding to whole pages.
  const QByteArray progressive =
      testing::WithFrameSize(testing::EncodeProgressiveJpeg(testing::SmoothPhoto(64, 48)), 60000, 60000);
  EXPECT_EQ(WholeImageCoefficientBytes(ReadJpegLayout(Bytes(progressive))), 10'800'185'536);
  // The luma keeping its DC coefficients only: 64 rows share a row of 7500 blocks, so 118 rows of them
  // and a block more, 113 280 128 bytes in place of 7 200 000 000.
  EXPECT_EQ(WholeImageCoefficientBytes(ReadJpegLayout(Bytes(progressive)), {true, false, false}), 3'713'465'664);
  const QByteArray baseline = testing::WithFrameSize(Encode(testing::SmoothPhoto(64, 48), "jpeg"), 60000, 60000);
  EXPECT_EQ(WholeImageCoefficientBytes(ReadJpegLayout(Bytes(baseline))), 0);
}

// A picture with edges in every direction, so that every band of coefficients carries something.
QImage Texture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = qRgb((x / 3 + y / 5) & 0xFF, ((x ^ y) >> 2) & 0xFF, ((x * y) >> 9) & 0xFF);
  }
  return image;
}

// TurboJPEG's decode of the whole picture at the scale the loader picks for `orientation`, CMYK inks put
// over black, then fitted to the area upright: the pixels every JPEG gave before its rows were streamed.
QImage WholeDecodeFittedToArea(const QByteArray& jpeg, int orientation) {
  tjhandle handle = tjInitDecompress();
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
  EXPECT_EQ(tjDecompressHeader3(handle, bytes, jpeg.size(), &width, &height, &subsampling, &colorspace), 0);
  const Transformation upright = ExifTransformation(orientation);
  const JpegScale scale = ChooseJpegScale(width, height, StoredAreaSize(upright));
  const bool inks = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  const int pixel_format = inks ? TJPF_CMYK : Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRA : TJPF_ARGB;
  QImage image(QSizeOf(scale.size), QImage::Format_RGB32);
  EXPECT_EQ(tjDecompress2(handle, bytes, jpeg.size(), image.bits(), image.width(), int(image.bytesPerLine()),
                          image.height(), pixel_format, 0),
            0)
      << tjGetErrorStr2(handle);
  tjDestroy(handle);
  if (inks) {
    for (int y = 0; y < image.height(); ++y) {
      auto* pixel = image.scanLine(y);
      auto* shown = reinterpret_cast<QRgb*>(pixel);
      for (int x = 0; x < image.width(); ++x, pixel += 4) {
        shown[x] = qRgb(OverBlack(pixel[0], pixel[3]), OverBlack(pixel[1], pixel[3]), OverBlack(pixel[2], pixel[3]));
      }
    }
  }
  return ImageOf(FitToArea(image, upright, {}));
}

// The same for a picture stored upright: the pixels every JPEG gave before progressive ones were decoded
// without the scans the scale does not use.
QImage FullDecodeAtScale(const QByteArray& jpeg) { return WholeDecodeFittedToArea(jpeg, 1); }

// Large JPEGs of every sampling, decoded at 1/8, give exactly the pixels of a full decode at that scale,
// and leave none of the decoder's memory behind.
struct ReducedDecodeCase {
  const char* name;
  testing::JpegEncoding encoding;
  QSize size{5120, 3840};  // the smallest picture that 1/8 still fits to the area
};
SKYLOOM_PRINT_CASE_BY_NAME(ReducedDecodeCase)

class ReducedDecodeTest : public ::testing::TestWithParam<ReducedDecodeCase> {};

TEST_P(ReducedDecodeTest, GivesThePixelsOfAFullDecode) {
  const QByteArray jpeg = testing::EncodeJpeg(Texture(GetParam().size.width(), GetParam().size.height()),
                                              GetParam().encoding);
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("large.jpg", jpeg));
  ASSERT_TRUE(result.IsLoaded()) << Describe(result);
  EXPECT_EQ(ImageOf(result.picture), FullDecodeAtScale(jpeg));
  EXPECT_EQ(JpegCoefficientArrays::LiveMappings(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Samplings, ReducedDecodeTest,
    ::testing::Values(ReducedDecodeCase{"Progressive420", {2, 2, true, 0, 90}},
                      ReducedDecodeCase{"Progressive422", {2, 1, true, 0, 90}},
                      ReducedDecodeCase{"Progressive444", {1, 1, true, 0, 90}},
                      ReducedDecodeCase{"Progressive420WithRestarts", {2, 2, true, 1, 90}},
                      ReducedDecodeCase{"Progressive444WithRestarts", {1, 1, true, 1, 90}},
                      ReducedDecodeCase{"ProgressiveGrey", {1, 1, true, 0, 90, true}},
                      ReducedDecodeCase{"ProgressiveGreyWithRestarts", {1, 1, true, 1, 90, true}},
                      // Rows and columns of blocks that fill neither whole MCUs nor whole groups of 64 rows.
                      ReducedDecodeCase{"Progressive420OddSize", {2, 2, true, 0, 90}, {5123, 3845}},
                      ReducedDecodeCase{"Progressive444OddSize", {1, 1, true, 0, 90}, {5123, 3845}},
                      ReducedDecodeCase{"Baseline420", {2, 2, false, 0, 90}}),
    testing::CaseName());

// A progressive stream damaged inside a scan that the decoder reads is refused once the decoder meets the
// damage, its coefficient arrays set up by then, and no mapping of theirs outlives the load. The
// standard progression: scan 1 carries the DC coefficients of every component, scan 2 the first AC
// coefficients of the luma, scan 3 those of the red chroma.
enum class Damage {
  kBadCodes,  // bytes in the middle of the scan overwritten with ones, which no Huffman code is
  kCutShort,  // the last three quarters of the scan's data gone
  kStrayMarker,  // an end-of-image marker in the middle of the scan's data
};

struct DamagedScanCase {
  const char* name;
  testing::JpegEncoding encoding;
  QSize size;
  int scan;  // from 0
  Damage damage;
};
SKYLOOM_PRINT_CASE_BY_NAME(DamagedScanCase)

class DamagedScanTest : public ::testing::TestWithParam<DamagedScanCase> {};

TEST_P(DamagedScanTest, IsRefusedAndLeavesNoMapping) {
  const DamagedScanCase& row = GetParam();
  QByteArray jpeg = testing::EncodeJpeg(Texture(row.size.width(), row.size.height()), row.encoding);
  const JpegLayout layout = ReadJpegLayout(Bytes(jpeg));
  ASSERT_GT(int(layout.scans.size()), row.scan);
  const JpegLayout::Scan& scan = layout.scans[std::size_t(row.scan)];
  const qsizetype length = qsizetype(scan.end - scan.data_begin);
  ASSERT_GT(length, 64);
  if (row.damage == Damage::kBadCodes) {
    qsizetype from = qsizetype(scan.data_begin) + length / 2;
    // Not right after a prefix byte, which would make a marker of the ones.
    while (jpeg[from - 1] == '\xFF') ++from;
    jpeg.replace(from, 32, QByteArray(32, '\xFE'));
  } else {
    jpeg.remove(qsizetype(scan.data_begin) + length / 4, length - length / 4);
  }
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("damaged.jpg", jpeg));
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_EQ(result.error->failure, LoadFailure::kDamaged) << Describe(result);
  EXPECT_EQ(JpegCoefficientArrays::LiveMappings(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scans, DamagedScanTest,
    ::testing::Values(
        // Decoded at 1/8: every component keeps its DC coefficients only.
        DamagedScanCase{"DcScanOfA444Picture", {1, 1, true, 0, 90}, {5120, 3840}, 0, Damage::kBadCodes},
        DamagedScanCase{"DcScanOfA444PictureCutShort", {1, 1, true, 0, 90}, {5120, 3840}, 0, Damage::kCutShort},
        // Decoded at 1/8: the chroma keeps its AC coefficients.
        DamagedScanCase{"ChromaAcScanOfA420Picture", {2, 2, true, 0, 90}, {5120, 3840}, 2, Damage::kBadCodes},
        DamagedScanCase{"ChromaAcScanOfA420PictureCutShort", {2, 2, true, 1, 90}, {5120, 3840}, 2, Damage::kCutShort},
        // Decoded whole, every scan read and the blocks smoothed.
        DamagedScanCase{"LumaAcScanOfASmallPicture", {2, 2, true, 0, 90}, {640, 480}, 1, Damage::kBadCodes}),
    testing::CaseName());

// Which scans go: the AC scans of the marked components, and only when every coefficient is refined.
// The standard progression of a YCbCr picture has ten scans, four of them AC scans of the luma.
struct ScanFilterCase {
  const char* name;
  std::vector<bool> dc_only;
  bool cut_last_scan;  // the luma's last refinement scan taken out of the source
  int scans_left;      // -1: the stream is to be decoded as it is
};
SKYLOOM_PRINT_CASE_BY_NAME(ScanFilterCase)

class ScanFilterTest : public ::testing::TestWithParam<ScanFilterCase> {};

TEST_P(ScanFilterTest, DropsOnlyTheScansTheScaleDoesNotUse) {
  QByteArray jpeg = testing::EncodeJpeg(Texture(64, 48), {2, 2, true, 0, 90});
  const JpegLayout source = ReadJpegLayout(Bytes(jpeg));
  ASSERT_EQ(source.scans.size(), 10u);
  if (GetParam().cut_last_scan) {
    const JpegLayout::Scan& last = source.scans.back();
    jpeg.remove(qsizetype(last.begin), qsizetype(last.end - last.begin));
  }
  const JpegLayout layout = ReadJpegLayout(Bytes(jpeg));
  const std::vector<unsigned char> kept = WithoutAcScansOf(Bytes(jpeg), layout, GetParam().dc_only);
  if (GetParam().scans_left < 0) {
    EXPECT_TRUE(kept.empty());
    return;
  }
  const JpegLayout filtered = ReadJpegLayout(kept);
  EXPECT_TRUE(filtered.complete);
  ASSERT_EQ(int(filtered.scans.size()), GetParam().scans_left);
  for (const JpegLayout::Scan& scan : filtered.scans) {
    for (const int component : scan.components) {
      EXPECT_FALSE(scan.spectral_start > 0 && GetParam().dc_only[std::size_t(component)]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Progressions, ScanFilterTest,
                         ::testing::Values(ScanFilterCase{"LumaAcScansGo", {true, false, false}, false, 6},
                                           ScanFilterCase{"EveryAcScanGoes", {true, true, true}, false, 2},
                                           ScanFilterCase{"NothingToDrop", {false, false, false}, false, -1},
                                           ScanFilterCase{"NotFullyRefined", {true, false, false}, true, -1}),
                         testing::CaseName());

// A command-line convert, which samples a few area rows, passes over the stored rows that none of them
// draws on; the decoder still reads their data, so damage there refuses the picture just as a load of
// every row does, wherever it lies: in the rows passed over, in the last row, or at the cut.
struct PassedOverDamageCase {
  const char* name;
  testing::JpegEncoding encoding;
  double where;  // how far into the scan's data, 0 to 1
  Damage damage;
};
SKYLOOM_PRINT_CASE_BY_NAME(PassedOverDamageCase)

class PassedOverDamageTest : public ::testing::TestWithParam<PassedOverDamageCase> {};

TEST_P(PassedOverDamageTest, RefusesThePictureAsALoadOfEveryRowDoes) {
  const PassedOverDamageCase& row = GetParam();
  QByteArray jpeg = testing::EncodeJpeg(Texture(5200, 3900), row.encoding);
  const JpegLayout layout = ReadJpegLayout(Bytes(jpeg));
  ASSERT_EQ(layout.scans.size(), 1u);
  const JpegLayout::Scan& scan = layout.scans.front();
  const auto length = qsizetype(scan.end - scan.data_begin);
  qsizetype from = qsizetype(scan.data_begin) + qsizetype(double(length) * row.where);
  while (jpeg[from - 1] == '\xFF') ++from;
  if (row.damage == Damage::kStrayMarker) {
    jpeg.replace(from, 2, QByteArray("\xFF\xD9", 2));
  } else {
    jpeg.truncate(from);
  }
  const auto every_row = DecodeJpeg({Bytes(jpeg), 0, {}});
  ASSERT_TRUE(std::holds_alternative<LoadError>(every_row));
  const int sampled[] = {0, 17, 100};
  const AreaSamples samples(sampled);
  const auto some_rows = DecodeJpeg({Bytes(jpeg), 0, {&samples}});
  ASSERT_TRUE(std::holds_alternative<LoadError>(some_rows)) << "loaded although damaged";
  EXPECT_EQ(std::get<LoadError>(some_rows).failure, std::get<LoadError>(every_row).failure);
  EXPECT_EQ(std::get<LoadError>(some_rows).reason, std::get<LoadError>(every_row).reason);
}

// Decoded at 1/8; the rows sampled lie in the top fifth of the picture.
INSTANTIATE_TEST_SUITE_P(
    Damage, PassedOverDamageTest,
    ::testing::Values(
        PassedOverDamageCase{"MarkerHalfWay", {2, 2, false, 0, 90}, 0.5, Damage::kStrayMarker},
        PassedOverDamageCase{"MarkerInTheLastRow", {2, 2, false, 0, 90}, 0.999, Damage::kStrayMarker},
        PassedOverDamageCase{"MarkerBetweenRestarts", {2, 1, false, 1, 90}, 0.6, Damage::kStrayMarker},
        PassedOverDamageCase{"ArithmeticCutHalfWay", {2, 2, false, 0, 90, false, true}, 0.5, Damage::kCutShort},
        PassedOverDamageCase{"CutHalfWay", {2, 2, false, 0, 90}, 0.5, Damage::kCutShort},
        PassedOverDamageCase{"CutInTheLastRow", {2, 2, false, 0, 90}, 0.999, Damage::kCutShort}),
    testing::CaseName());

// The decoder stretches its rows to the area as they come, a strip at a time. A whole decode by
// TurboJPEG at the same scale, its inks multiplied out and fitted to the area by FitToArea, is how
// every JPEG was loaded before: each picture comes out with exactly its pixels, whatever the sampling,
// colour space, progression, restarts, orientation or scale, and the loader keeps the file's own size.
enum class Inks { kNone, kCmyk, kYcck };

struct StreamedRowsCase {
  const char* name;
  QSize stored;
  testing::JpegEncoding encoding;
  int orientation = 1;
  QSize upright{};  // the file's own size turned upright; `stored` when empty
  Inks inks = Inks::kNone;
};
SKYLOOM_PRINT_CASE_BY_NAME(StreamedRowsCase)


// The row's picture as a JPEG file, its orientation stated in EXIF.
QByteArray JpegOf(const StreamedRowsCase& row) {
  QByteArray jpeg = row.inks == Inks::kNone
                        ? testing::EncodeJpeg(Texture(row.stored.width(), row.stored.height()), row.encoding)
                        : testing::GradientCmykJpeg(row.stored.width(), row.stored.height(), row.inks == Inks::kYcck);
  if (row.orientation != 1) jpeg = testing::WithExifOrientation(jpeg, row.orientation, true);
  return jpeg;
}

class StreamedRowsTest : public ::testing::TestWithParam<StreamedRowsCase> {};

TEST_P(StreamedRowsTest, GiveThePixelsOfAWholeDecodeFittedToTheArea) {
  const StreamedRowsCase& row = GetParam();
  const QByteArray jpeg = JpegOf(row);
  const QImage expected = WholeDecodeFittedToArea(jpeg, row.orientation);
  ASSERT_EQ(expected.size(), QSize(640, 480));
  auto decoded = DecodeJpeg({Bytes(jpeg), 0, {}});
  ASSERT_TRUE(std::holds_alternative<DecodedPicture>(decoded)) << std::get<LoadError>(decoded).reason.toStdString();
  const QImage picture = ImageOf(std::get<DecodedPicture>(decoded).area);
  EXPECT_EQ(picture.format(), QImage::Format_RGB32);
  EXPECT_EQ(picture, expected);
  EXPECT_EQ(QSizeOf(std::get<DecodedPicture>(decoded).upright_size), row.upright.isEmpty() ? row.stored : row.upright);
  EXPECT_EQ(JpegCoefficientArrays::LiveMappings(), 0);
}

// Where only some area rows are read (as a command-line convert reads the sampled rows), those rows come
// out with the pixels of the whole decode, and the others are not made and read as zero: unless the
// picture is decoded at the area size, when it is the area picture whole, or is turned a quarter, when
// every area row needs every stored row.
TEST_P(StreamedRowsTest, MakeTheAreaRowsAskedForAlone) {
  const StreamedRowsCase& row = GetParam();
  const QByteArray jpeg = JpegOf(row);
  const QImage expected = WholeDecodeFittedToArea(jpeg, row.orientation);
  ASSERT_EQ(expected.size(), QSize(640, 480));
  const bool quarter_turn = row.orientation >= 5;
  const bool at_area_size = row.stored == QSize(640, 480) || row.stored == QSize(480, 640);
  const int asked[] = {0, 17, 240, 479};
  const int not_asked[] = {1, 100, 478};
  const AreaSamples samples(asked);
  auto decoded = DecodeJpeg({Bytes(jpeg), 0, {&samples}});
  ASSERT_TRUE(std::holds_alternative<DecodedPicture>(decoded)) << std::get<LoadError>(decoded).reason.toStdString();
  const QImage picture = ImageOf(std::get<DecodedPicture>(decoded).area);
  ASSERT_EQ(picture.size(), QSize(640, 480));
  const auto row_bytes = [](const QImage& image, int y) {
    return QByteArray(reinterpret_cast<const char*>(image.constScanLine(y)), 640 * 4);
  };
  for (const int y : asked) EXPECT_EQ(row_bytes(picture, y), row_bytes(expected, y)) << "area row " << y;
  for (const int y : not_asked) {
    EXPECT_EQ(row_bytes(picture, y), quarter_turn || at_area_size ? row_bytes(expected, y) : QByteArray(640 * 4, '\0'))
        << "area row " << y;
  }
}

// The scale each size gets is in the name: 1/8 of 5200 x 3900 is 650 x 488, of 5123 x 3845 641 x 481.
INSTANTIATE_TEST_SUITE_P(
    Pictures, StreamedRowsTest,
    ::testing::Values(
        StreamedRowsCase{"Baseline420AtAHalf", {1300, 975}, {2, 2, false, 0, 90}},
        StreamedRowsCase{"Baseline422AtAHalf", {1400, 1000}, {2, 1, false, 0, 90}},
        StreamedRowsCase{"Baseline444AtThreeEighths", {1920, 1440}, {1, 1, false, 0, 90}},
        StreamedRowsCase{"GreyAtThreeQuarters", {1000, 800}, {1, 1, false, 0, 90, true}},
        StreamedRowsCase{"Baseline420WithRestartsAtAQuarter", {2600, 1950}, {2, 2, false, 1, 90}},
        StreamedRowsCase{"Baseline420AtAnEighth", {5200, 3900}, {2, 2, false, 0, 90}},
        StreamedRowsCase{"Baseline422WithRestartsAtAnEighth", {5200, 3900}, {2, 1, false, 2, 90}},
        StreamedRowsCase{"ArithmeticAtAnEighth", {5200, 3900}, {2, 2, false, 0, 90, false, true}},
        StreamedRowsCase{"ArithmeticAtOne", {700, 500}, {2, 2, false, 0, 90, false, true}},
        StreamedRowsCase{"CmykAtAHalf", {1300, 1000}, {}, 1, {}, Inks::kCmyk},
        StreamedRowsCase{"YcckAtAHalf", {1300, 1000}, {}, 1, {}, Inks::kYcck},
        StreamedRowsCase{"CmykAtAreaSize", {640, 480}, {}, 1, {}, Inks::kCmyk},
        // At 1/8 the AC scans of the luma, or of every component, are left out.
        StreamedRowsCase{"Progressive420AtAnEighth", {5200, 3900}, {2, 2, true, 0, 90}},
        StreamedRowsCase{"Progressive444WithRestartsAtAnEighth", {5200, 3900}, {1, 1, true, 1, 90}},
        StreamedRowsCase{"ProgressiveGreyAtAnEighth", {5200, 3900}, {1, 1, true, 0, 90, true}},
        StreamedRowsCase{"Progressive420OddSizeAtAnEighth", {5123, 3845}, {2, 2, true, 0, 90}},
        StreamedRowsCase{"ProgressiveWholeAtOne", {700, 500}, {2, 2, true, 0, 90}},
        StreamedRowsCase{"MirroredLeftToRight", {1300, 975}, {2, 2, false, 0, 90}, 2},
        StreamedRowsCase{"HalfTurn", {1300, 975}, {2, 2, false, 0, 90}, 3},
        StreamedRowsCase{"MirroredTopToBottom", {1300, 975}, {2, 2, false, 0, 90}, 4},
        StreamedRowsCase{"Transposed", {975, 1300}, {2, 2, false, 0, 90}, 5, {1300, 975}},
        StreamedRowsCase{"QuarterClockwise", {975, 1300}, {2, 2, false, 0, 90}, 6, {1300, 975}},
        StreamedRowsCase{"Transversed", {975, 1300}, {2, 2, false, 0, 90}, 7, {1300, 975}},
        StreamedRowsCase{"QuarterAnticlockwise", {975, 1300}, {2, 2, false, 0, 90}, 8, {1300, 975}},
        StreamedRowsCase{"AreaSize", {640, 480}, {2, 2, false, 0, 90}},
        StreamedRowsCase{"AreaSizeTurnedAQuarter", {480, 640}, {2, 2, false, 0, 90}, 6, {640, 480}},
        StreamedRowsCase{"SmallerThanTheAreaAtOne", {333, 250}, {2, 2, false, 0, 90}},
        StreamedRowsCase{"Smaller422AtOne", {333, 250}, {2, 1, false, 0, 90}},
        StreamedRowsCase{"Smaller420WithRestartsAtOne", {333, 250}, {2, 2, false, 1, 90}},
        StreamedRowsCase{"SmallerTurnedAQuarterAtOne", {250, 333}, {2, 1, false, 0, 90}, 8, {333, 250}},
        StreamedRowsCase{"TooShortForAnyReductionAtOne", {3000, 300}, {2, 2, false, 0, 90}}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
