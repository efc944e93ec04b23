#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QTemporaryFile>

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "picture/formats/qimage_edge.h"
#include "picture/formats/tiff/tiff_decoder.h"
#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/fit_to_area.h"
#include "tests/picture/fixtures/format_fixtures.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/picture/formats/format_rules_test.h"
#include "tests/picture/formats/tiff/tiff_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

using testing::NoiseSamples;
using testing::TiffFixture;
using testing::WriteTiff;

std::span<const unsigned char> Bytes(const QByteArray& bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// The area picture as the program showed a TIFF file before it read them with libtiff itself: Qt's reader,
// the picture fitted to the area (FitToArea) and turned as the reader says. Null where Qt cannot read it.
QImage ThroughQt(const QByteArray& tiff) {
  QByteArray bytes = tiff;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "tiff");
  reader.setAutoTransform(false);
  const QImage image = reader.read();
  if (image.isNull()) return {};
  return ImageOf(FitToArea(image, TransformationOf(reader.transformation()), AreaRequest{}));
}

QImage Decode(const QByteArray& tiff, const AreaSamples* samples = nullptr) {
  DecodeOutcome outcome = DecodeTiff({Bytes(tiff), 0, {samples}});
  if (auto* error = std::get_if<LoadError>(&outcome)) {
    ADD_FAILURE() << error->reason.toStdString();
    return {};
  }
  return ImageOf(std::get<DecodedPicture>(outcome).area);
}

// An 8-bit palette of 2^bits entries whose 16-bit values are each an 8-bit value times 257.
std::vector<std::uint16_t> WholePalette(int bits) {
  const int entries = 1 << bits;
  std::vector<std::uint16_t> map;
  for (int channel = 0; channel < 3; ++channel) {
    for (int index = 0; index < entries; ++index) {
      map.push_back(std::uint16_t(((index * (37 + 60 * channel) + 11 * channel) % 256) * 257));
    }
  }
  return map;
}

struct SameAsQtCase {
  std::string name;
  TiffFixture fixture;
};
SKYLOOM_PRINT_CASE_BY_NAME(SameAsQtCase)

class TiffSameAsQtTest : public ::testing::TestWithParam<SameAsQtCase> {};

// Every layout Qt's reader read right gives the area picture it gave, byte for byte, at a size the area
// grows from and one it shrinks from.
TEST_P(TiffSameAsQtTest, GivesThePixelsQtsReaderGave) {
  for (const auto& [width, height] : {std::pair{101, 77}, std::pair{1000, 730}}) {
    TiffFixture fixture = GetParam().fixture;
    fixture.width = width;
    fixture.height = height;
    const QByteArray tiff = WriteTiff(fixture, NoiseSamples(fixture.bits));
    const QImage expected = ThroughQt(tiff);
    ASSERT_FALSE(expected.isNull()) << "Qt's reader cannot read it";
    const QImage picture = Decode(tiff);
    EXPECT_TRUE(picture == expected) << width << " x " << height;
  }
}

TiffFixture Rgb(int compression = COMPRESSION_NONE) { return {.compression = compression}; }
TiffFixture Grey(int bits, int photometric = PHOTOMETRIC_MINISBLACK, int compression = COMPRESSION_NONE) {
  return {.samples = 1, .bits = bits, .photometric = photometric, .compression = compression};
}
TiffFixture Palette(int bits) {
  return {.samples = 1, .bits = bits, .photometric = PHOTOMETRIC_PALETTE, .colour_map = WholePalette(bits)};
}
TiffFixture Rgba(int bits, int extra) { return {.samples = 4, .bits = bits, .extra = extra}; }
TiffFixture Oriented(int orientation) { return {.orientation = orientation}; }

INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffSameAsQtTest,
    ::testing::Values(
        SameAsQtCase{"Bilevel", Grey(1)}, SameAsQtCase{"BilevelMinIsWhite", Grey(1, PHOTOMETRIC_MINISWHITE)},
        SameAsQtCase{"BilevelFaxGroup4", Grey(1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4)},
        SameAsQtCase{"Grey2", Grey(2)}, SameAsQtCase{"Grey4MinIsWhite", Grey(4, PHOTOMETRIC_MINISWHITE)},
        SameAsQtCase{"Grey8", Grey(8)}, SameAsQtCase{"Grey8MinIsWhite", Grey(8, PHOTOMETRIC_MINISWHITE)},
        SameAsQtCase{"Grey8Lzw", Grey(8, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW)}, SameAsQtCase{"Grey16", Grey(16)},
        SameAsQtCase{"Grey16BigEndian",
                     {.samples = 1, .bits = 16, .photometric = PHOTOMETRIC_MINISBLACK, .big_endian = true}},
        SameAsQtCase{"Palette1", Palette(1)}, SameAsQtCase{"Palette4", Palette(4)},
        SameAsQtCase{"Palette8", Palette(8)}, SameAsQtCase{"Rgb8", Rgb()},
        SameAsQtCase{"Rgb8Lzw", Rgb(COMPRESSION_LZW)},
        SameAsQtCase{"Rgb8LzwPredictor", {.compression = COMPRESSION_LZW, .predictor = 2}},
        SameAsQtCase{"Rgb8Deflate", Rgb(COMPRESSION_ADOBE_DEFLATE)},
        SameAsQtCase{"Rgb8PackBits", Rgb(COMPRESSION_PACKBITS)}, SameAsQtCase{"Rgb8Zstd", Rgb(COMPRESSION_ZSTD)},
        SameAsQtCase{"Rgb8Jpeg", Rgb(COMPRESSION_JPEG)},
        SameAsQtCase{"YCbCrJpeg", {.photometric = PHOTOMETRIC_YCBCR, .compression = COMPRESSION_JPEG}},
        SameAsQtCase{"Rgb8OneRowAStrip", {.rows_per_strip = 1}},
        SameAsQtCase{"Rgb8PlanesApart", {.separate_planes = true}}, SameAsQtCase{"Rgb16", {.bits = 16}},
        SameAsQtCase{"Rgb16BigEndianDeflate",
                     {.bits = 16, .compression = COMPRESSION_ADOBE_DEFLATE, .big_endian = true}},
        SameAsQtCase{"Rgba8Straight", Rgba(8, EXTRASAMPLE_UNASSALPHA)},
        SameAsQtCase{"Rgba8Premultiplied", Rgba(8, EXTRASAMPLE_ASSOCALPHA)},
        SameAsQtCase{"Rgba8Unspecified", Rgba(8, EXTRASAMPLE_UNSPECIFIED)},
        SameAsQtCase{"Rgba16Straight", Rgba(16, EXTRASAMPLE_UNASSALPHA)},
        SameAsQtCase{"Rgba16Premultiplied", Rgba(16, EXTRASAMPLE_ASSOCALPHA)},
        SameAsQtCase{"Rgba8Tiled", {.samples = 4, .extra = EXTRASAMPLE_UNASSALPHA, .tile = 32}},
        SameAsQtCase{"Cmyk", {.samples = 4, .photometric = PHOTOMETRIC_SEPARATED}},
        SameAsQtCase{"CieLab", {.photometric = PHOTOMETRIC_CIELAB}}, SameAsQtCase{"Mirrored", Oriented(2)},
        SameAsQtCase{"HalfTurn", Oriented(3)}, SameAsQtCase{"Flipped", Oriented(4)},
        SameAsQtCase{"Transposed", Oriented(5)}, SameAsQtCase{"QuarterClockwise", Oriented(6)},
        SameAsQtCase{"Transversed", Oriented(7)}, SameAsQtCase{"QuarterAnticlockwise", Oriented(8)}),
    testing::CaseName());

// A picture of 64 x 48 pixels whose left half holds the samples `left` and its right half `right`.
QByteArray TiffHalves(TiffFixture fixture, std::vector<double> left, std::vector<double> right) {
  return WriteTiff(fixture, [left, right, width = fixture.width](int x, int, int sample) {
    return (x < width / 2 ? left : right)[std::size_t(sample)];
  });
}

TiffFixture TiffGrey(int bits, int photometric, int samples = 1, int extra = -1) {
  return {.samples = samples, .bits = bits, .photometric = photometric, .extra = extra};
}

// A 16-bit colour map of 2^bits entries, the first two given, the others black.
std::vector<std::uint16_t> TiffColourMap(int bits, std::vector<std::uint16_t> first,
                                         std::vector<std::uint16_t> second) {
  const std::size_t entries = std::size_t{1} << bits;
  std::vector<std::uint16_t> map(3 * entries, 0);
  for (std::size_t channel = 0; channel < 3; ++channel) {
    map[channel * entries] = first[channel];
    map[channel * entries + 1] = second[channel];
  }
  return map;
}

INSTANTIATE_TEST_SUITE_P(
    Tiff, FormatRuleTest,
    ::testing::Values(
        FormatRuleCase{"OrientationQuarterClockwise",
                       [] { return testing::EncodeTiff(testing::QuadrantImage(48, 64), 3, 8, 0, 6); },
                       Quadrants(testing::kBottomLeft, testing::kTopLeft, testing::kBottomRight, testing::kTopRight)},
        FormatRuleCase{"StraightAlpha",
                       [] { return testing::EncodeTiff(testing::TranslucentQuadrants(64, 48), 4, 8, 2, 0); },
                       TranslucentShown()},
        FormatRuleCase{"SixteenBitStraightAlpha",
                       [] { return testing::EncodeTiff(testing::TranslucentQuadrants(64, 48), 4, 16, 2, 0); },
                       TranslucentShown()},
        // Premultiplied samples are what shows: the shown colours stored with their alphas.
        FormatRuleCase{"SixteenBitPremultipliedAlpha",
                       [] {
                         QImage image = testing::TranslucentQuadrants(64, 48);
                         for (int y = 0; y < 48; ++y) {
                           for (int x = 0; x < 64; ++x) {
                             const bool left = x < 32;
                             const bool top = y < 24;
                             const QRgb colour = top ? (left ? testing::kShownTopLeft : testing::kShownTopRight)
                                                     : (left ? testing::kShownBottomLeft : testing::kShownBottomRight);
                             image.setPixel(x, y, (colour & 0x00FFFFFFu) | (image.pixel(x, y) & 0xFF000000u));
                           }
                         }
                         return testing::EncodeTiff(image, 4, 16, 1, 0);
                       },
                       TranslucentShown()},
        // The layouts below Qt's reader showed against the rules, or not at all: 16-bit values cut rather
        // than rounded (grey stored 0 for white, palettes), alpha beside grey left out, tiled RGB, 16-bit
        // planes stored apart, samples of 4 bits and floating-point ones.
        // Stored 0 for white: 0x00FF is 0xFF00 of white, 254.0 of 255; 0x01FF is 0xFE00, 253.0.
        FormatRuleCase{"SixteenBitGreyZeroIsWhite",
                       [] { return TiffHalves(TiffGrey(16, PHOTOMETRIC_MINISWHITE), {0x00FF}, {0x01FF}); },
                       Halves(qRgb(254, 254, 254), qRgb(253, 253, 253))},
        // 0x00FF is 0.99 of 1, 0x7F80 127.0, 0x8000 127.5 (halves up), 0x00C0 0.75, 0x1234 18.13.
        FormatRuleCase{"PaletteOfSixteenBitValues",
                       [] {
                         return TiffHalves({.samples = 1, .photometric = PHOTOMETRIC_PALETTE,
                                            .colour_map = TiffColourMap(8, {0x00FF, 0x7F80, 0xFFFF},
                                                                        {0x8000, 0x00C0, 0x1234})},
                                           {0}, {1});
                       },
                       Halves(qRgb(1, 127, 255), qRgb(128, 1, 18))},
        // A map of values below 256 was written with 8-bit values.
        FormatRuleCase{"PaletteOfEightBitValues",
                       [] {
                         return TiffHalves({.samples = 1, .bits = 4, .photometric = PHOTOMETRIC_PALETTE,
                                            .colour_map = TiffColourMap(4, {200, 100, 50}, {0, 255, 7})},
                                           {0}, {1});
                       },
                       Halves(qRgb(200, 100, 50), qRgb(0, 255, 7))},
        // 200 at alpha 128 shows 100.4; at alpha 0 nothing shows.
        FormatRuleCase{"GreyWithStraightAlpha",
                       [] {
                         return TiffHalves(TiffGrey(8, PHOTOMETRIC_MINISBLACK, 2, EXTRASAMPLE_UNASSALPHA), {200, 128},
                                           {255, 0});
                       },
                       Halves(qRgb(100, 100, 100), qRgb(0, 0, 0))},
        FormatRuleCase{"GreyWithPremultipliedAlpha",
                       [] {
                         return TiffHalves(TiffGrey(8, PHOTOMETRIC_MINISBLACK, 2, EXTRASAMPLE_ASSOCALPHA), {100, 128},
                                           {7, 9});
                       },
                       Halves(qRgb(100, 100, 100), qRgb(7, 7, 7))},
        FormatRuleCase{"TiledRgb", [] { return TiffHalves({.tile = 16}, {0x11, 0x22, 0x33}, {0xC0, 0x30, 0x20}); },
                       Halves(qRgb(0x11, 0x22, 0x33), qRgb(0xC0, 0x30, 0x20))},
        // 0x0080 is 0.498 of 1 and 0x0081 0.502.
        FormatRuleCase{"SixteenBitPlanesStoredApart",
                       [] {
                         return TiffHalves({.bits = 16, .separate_planes = true}, {0x00FF, 0x8000, 0xFFFF},
                                           {0x7F80, 0x0080, 0x0081});
                       },
                       Halves(qRgb(1, 128, 255), qRgb(127, 0, 1))},
        // 8 of 15 is 136.
        FormatRuleCase{"FourBitRgb", [] { return TiffHalves({.bits = 4}, {15, 8, 0}, {1, 2, 3}); },
                       Halves(qRgb(255, 136, 0), qRgb(17, 34, 51))},
        // 0.5 is 32767.5 of 65535, which rounds up to 32768, 128.0; 0.25 is 16384, 63.75; 0.002 is 131, 0.51;
        // beyond 0 to 1 the nearest end.
        FormatRuleCase{"FloatingPointRgb",
                       [] {
                         return TiffHalves({.bits = 32, .sample_format = SAMPLEFORMAT_IEEEFP}, {0.5, 0.25, 1.5},
                                           {-0.1, 0.002, 1});
                       },
                       Halves(qRgb(128, 64, 255), qRgb(0, 1, 255))},
        // Half-precision 0.5, 1 and 0 at alpha 0.5: 128 and 255 at 128 show 64 and 128.
        FormatRuleCase{"HalfPrecisionRgbWithStraightAlpha",
                       [] {
                         return TiffHalves({.samples = 4, .bits = 16, .sample_format = SAMPLEFORMAT_IEEEFP,
                                            .extra = EXTRASAMPLE_UNASSALPHA},
                                           {0x3800, 0x3C00, 0, 0x3800}, {0x3C00, 0, 0x3800, 0x3C00});
                       },
                       Halves(qRgb(64, 128, 0), qRgb(255, 0, 128))}),
    testing::CaseName());

// Value `index` of entry `tag` (SHORT or LONG values) of the first directory of a little-endian classic TIFF,
// set in place.
void SetValue(QByteArray& tiff, std::uint16_t tag, std::uint32_t index, std::uint32_t value) {
  const auto at = [&tiff](qsizetype offset, int bytes) {
    std::uint32_t read = 0;
    for (int byte = 0; byte < bytes; ++byte) read |= std::uint32_t(std::uint8_t(tiff[offset + byte])) << (8 * byte);
    return read;
  };
  const qsizetype directory = at(4, 4);
  for (std::uint32_t entry = 0; entry < at(directory, 2); ++entry) {
    const qsizetype start = directory + 2 + 12 * entry;
    if (at(start, 2) != tag) continue;
    const int size = at(start + 2, 2) == 3 ? 2 : 4;
    const qsizetype values = at(start + 4, 4) * std::uint32_t(size) <= 4 ? start + 8 : at(start + 8, 4);
    for (int byte = 0; byte < size; ++byte) tiff[values + size * index + byte] = char((value >> (8 * byte)) & 0xFF);
    return;
  }
  ADD_FAILURE() << "no entry " << tag;
}

QByteArray Noise(TiffFixture fixture) { return WriteTiff(fixture, NoiseSamples(fixture.bits)); }

// The same bytes with those from `from` for `count` bytes inverted.
QByteArray Inverted(QByteArray bytes, double from, int count) {
  const auto first = qsizetype(double(bytes.size()) * from);
  for (qsizetype at = first; at < first + count; ++at) bytes[at] = char(~bytes[at]);
  return bytes;
}

const char kTruncated[] = "The file is truncated: the TIFF data ends before the picture does";

INSTANTIATE_TEST_SUITE_P(
    Files, RefusalTest,
    ::testing::Values(
        // libtiff writes the directory after the strips; this file lists its strips before them.
        RefusalCase{"CutBeforeItsDirectory", [] { return Noise({}).left(3000); }, LoadFailure::kTruncated, kTruncated},
        RefusalCase{"CutInItsStrips",
                    [] { return testing::EncodeTiff(testing::NoiseImage(64, 48), 3, 8, 0, 0).left(5000); },
                    LoadFailure::kTruncated, kTruncated},
        RefusalCase{"CutInItsHeader", [] { return Noise({}).left(6); }, LoadFailure::kTruncated, kTruncated},
        RefusalCase{"DeflateDataDamaged", [] { return Inverted(Noise(Rgb(COMPRESSION_ADOBE_DEFLATE)), 0.5, 8); },
                    LoadFailure::kDamaged,
                    "The TIFF data is damaged (ZIPDecode: Decoding error at scanline 41, incorrect data check)"},
        RefusalCase{"UncompressedStripShort",
                    [] {
                      // Six strips of 8 rows of 192 bytes.
                      QByteArray tiff = Noise({.rows_per_strip = 8});
                      SetValue(tiff, TIFFTAG_STRIPBYTECOUNTS, 5, 1535);
                      return tiff;
                    },
                    LoadFailure::kDamaged,
                    "The TIFF data is damaged (strip 5 holds 1535 bytes, fewer than the 1536 of its rows)"},
        RefusalCase{"NoImageLength",
                    [] {
                      QByteArray tiff = testing::EncodeTiff(testing::NoiseImage(64, 48), 3, 8, 0, 0);
                      SetValue(tiff, TIFFTAG_IMAGELENGTH, 0, 0);
                      return tiff;
                    },
                    LoadFailure::kDamaged,
                    "The TIFF data is damaged (TIFFReadDirectory: Cannot handle zero number of strips)"},
        RefusalCase{
            "SignedSamples",
            [] {
              return Noise(
                  {.samples = 1, .bits = 16, .photometric = PHOTOMETRIC_MINISBLACK, .sample_format = SAMPLEFORMAT_INT});
            },
            LoadFailure::kDamaged, "The TIFF picture cannot be shown (its samples are signed or complex numbers)"},
        RefusalCase{"SixteenBitCmyk",
                    [] { return Noise({.samples = 4, .bits = 16, .photometric = PHOTOMETRIC_SEPARATED}); },
                    LoadFailure::kDamaged, "The TIFF picture cannot be shown (Sorry, can not handle image)"}),
    testing::CaseName());

// Damage in strips that no sampled row draws on refuses the picture as a load of every row does: compressed
// strips are all decoded, and uncompressed ones all measured.
struct PassedOverCase {
  std::string name;
  std::function<QByteArray()> make;
};
SKYLOOM_PRINT_CASE_BY_NAME(PassedOverCase)

class TiffPassedOverDamageTest : public ::testing::TestWithParam<PassedOverCase> {};

TEST_P(TiffPassedOverDamageTest, RefusesThePictureAsALoadOfEveryRowDoes) {
  const QByteArray tiff = GetParam().make();
  const DecodeOutcome every_row = DecodeTiff({Bytes(tiff), 0, {}});
  ASSERT_TRUE(std::holds_alternative<LoadError>(every_row));
  const int sampled[] = {0};
  const AreaSamples samples(sampled);
  const DecodeOutcome some_rows = DecodeTiff({Bytes(tiff), 0, {&samples}});
  ASSERT_TRUE(std::holds_alternative<LoadError>(some_rows)) << "loaded although damaged";
  EXPECT_EQ(std::get<LoadError>(some_rows).failure, std::get<LoadError>(every_row).failure);
  EXPECT_EQ(std::get<LoadError>(some_rows).reason, std::get<LoadError>(every_row).reason);
}

// 730 rows, in strips of 8; the area's top row draws on the first two rows only.
INSTANTIATE_TEST_SUITE_P(Damage, TiffPassedOverDamageTest,
                         ::testing::Values(PassedOverCase{"DeflateNearTheEnd",
                                                          [] {
                                                            return Inverted(
                                                                Noise({.width = 1000,
                                                                       .height = 730,
                                                                       .compression = COMPRESSION_ADOBE_DEFLATE,
                                                                       .rows_per_strip = 8}),
                                                                0.9, 8);
                                                          }},
                                           PassedOverCase{"UncompressedStripShort",
                                                          [] {
                                                            QByteArray tiff = Noise(
                                                                {.width = 1000, .height = 730, .rows_per_strip = 8});
                                                            SetValue(tiff, TIFFTAG_STRIPBYTECOUNTS, 80, 100);
                                                            return tiff;
                                                          }}),
                         testing::CaseName());

// Where only some area rows are read (as a command-line convert reads the sampled rows), those rows come out
// with the pixels of a load of every row, and the others are not made and read as zero, unless the picture
// is turned a quarter, when every area row needs every stored row; whether the rows not needed are read
// (compressed) or passed over (uncompressed).
struct SampledRowsCase {
  std::string name;
  TiffFixture fixture;
};
SKYLOOM_PRINT_CASE_BY_NAME(SampledRowsCase)

class TiffSampledRowsTest : public ::testing::TestWithParam<SampledRowsCase> {};

TEST_P(TiffSampledRowsTest, MakeTheAreaRowsAskedForAlone) {
  TiffFixture fixture = GetParam().fixture;
  fixture.width = 1000;
  fixture.height = 730;
  const QByteArray tiff = Noise(fixture);
  const QImage expected = Decode(tiff);
  ASSERT_EQ(expected.size(), QSize(640, 480));
  const int asked[] = {0, 17, 240, 479};
  const int not_asked[] = {1, 100, 478};
  const AreaSamples samples(asked);
  const QImage picture = Decode(tiff, &samples);
  ASSERT_EQ(picture.size(), QSize(640, 480));
  const auto row_bytes = [](const QImage& image, int y) {
    return QByteArray(reinterpret_cast<const char*>(image.constScanLine(y)), 640 * 4);
  };
  for (const int y : asked) EXPECT_EQ(row_bytes(picture, y), row_bytes(expected, y)) << "area row " << y;
  const bool quarter_turn = fixture.orientation >= 5;
  for (const int y : not_asked) {
    EXPECT_EQ(row_bytes(picture, y), quarter_turn ? row_bytes(expected, y) : QByteArray(640 * 4, '\0'))
        << "area row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffSampledRowsTest,
    ::testing::Values(SampledRowsCase{"UncompressedStrips", {.rows_per_strip = 3}},
                      SampledRowsCase{"OneUncompressedStrip", {.rows_per_strip = 730}},
                      SampledRowsCase{"LzwStrips", {.compression = COMPRESSION_LZW, .rows_per_strip = 3}},
                      SampledRowsCase{"UncompressedTiles", {.tile = 32}},
                      SampledRowsCase{"DeflateTiles", {.compression = COMPRESSION_ADOBE_DEFLATE, .tile = 48}},
                      SampledRowsCase{"PlanesApartThroughRgba", {.separate_planes = true, .rows_per_strip = 5}},
                      SampledRowsCase{"QuarterTurn", {.orientation = 6}}),
    testing::CaseName());

// What the standard error descriptor receives while `decode` runs.
template <typename Decode>
std::string StandardErrorOf(Decode decode) {
  QTemporaryFile capture;
  if (!capture.open()) return "cannot capture standard error";
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(capture.handle(), STDERR_FILENO);
  decode();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  capture.seek(0);
  return capture.readAll().toStdString();
}

// libtiff's errors become the reason a picture is refused, and its warnings are dropped: neither is
// printed, even where libtiff's own handlers would print them.
TEST(TiffMessages, NeverReachTheTerminal) {
  const QByteArray damaged = Inverted(Noise(Rgb(COMPRESSION_ADOBE_DEFLATE)), 0.5, 8);
  // Five samples where RGB has three, and no ExtraSamples saying what the others are: libtiff warns.
  const QByteArray warned = Noise({.samples = 5});
  const QByteArray unshown = Noise({.samples = 4, .bits = 16, .photometric = PHOTOMETRIC_SEPARATED});
  bool refused = false;
  bool loaded = false;
  const std::string printed = StandardErrorOf([&] {
    refused = std::holds_alternative<LoadError>(DecodeTiff({Bytes(damaged), 0, {}})) &&
              std::holds_alternative<LoadError>(DecodeTiff({Bytes(unshown), 0, {}}));
    loaded = std::holds_alternative<DecodedPicture>(DecodeTiff({Bytes(warned), 0, {}}));
  });
  EXPECT_TRUE(refused);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(printed, "");
}

// A picture turned a quarter by its orientation tag states its upright size.
TEST(TiffOrientation, GivesTheUprightSize) {
  const QByteArray tiff = Noise({.width = 48, .height = 64, .orientation = 6});
  const DecodeOutcome outcome = DecodeTiff({Bytes(tiff), 0, {}});
  ASSERT_TRUE(std::holds_alternative<DecodedPicture>(outcome));
  EXPECT_EQ(std::get<DecodedPicture>(outcome).upright_size, PixelSize(64, 48));
}

}  // namespace
}  // namespace skyloom::picture
