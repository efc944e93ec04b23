/*
 * Checks DecodeTiff against Qt's own TIFF reader over a table of layouts, from bilevel to CMYK and
 * the turned orientations. Each case is written to a TIFF in memory at two sizes, and the same
 * bytes then take two paths: through Qt's reader and FitToArea, and through DecodeTiff. Both paths
 * end in a QImage of the area, and the two images must be equal. Qt's result is the reference, so
 * no expected pixels are stored here.
 */
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "picture/formats/qimage_edge.h"
#include "picture/formats/tiff/tiff_decoder.h"
#include "picture/pipeline/area_rows.h"
#include "picture/pipeline/fit_to_area.h"
#include "tests/picture/tiff_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

using testing::NoiseSamples;
using testing::TiffFixture;
using testing::WriteTiff;

// The span only views the array's bytes and keeps no copy, so the QByteArray must outlive every
// use of it.
std::span<const unsigned char> Bytes(const QByteArray& bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// The area picture as the program showed a TIFF file before it read them with libtiff itself: Qt's reader,
// the picture fitted to the area (FitToArea) and turned as the reader says. Null where Qt cannot read it.
QImage ThroughQt(const QByteArray& tiff) {
  // QBuffer takes a pointer to a QByteArray it may change, which the const parameter cannot give.
  // The copy shares the bytes until one side writes, so it costs little.
  QByteArray bytes = tiff;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "tiff");
  // The pixels must come as they are stored, because FitToArea gets the reader's transformation
  // below. With the automatic turn left on, a turned picture would be turned twice.
  reader.setAutoTransform(false);
  const QImage image = reader.read();
  if (image.isNull()) return {};
  return ImageOf(FitToArea(image, TransformationOf(reader.transformation()), nullptr));
}

// A refused file is recorded as a failure with the decoder's reason, and a null image comes back
// so that the calling test goes on. ASSERT macros cannot be used here, as they need a function
// that returns void.
QImage Decode(const QByteArray& tiff, const AreaSamples* samples = nullptr) {
  DecodeOutcome outcome = DecodeTiff({Bytes(tiff), 0, samples});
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
      // The values lie channel after channel, as a TIFF colour map holds them. Entry 3 of channel
      // 1 is 3 * 97 + 11 = 302, which wraps to 46 and is stored as 46 * 257 = 11822, or 0x2E2E.
      // With both bytes equal, taking the high byte or dividing by 257 gives the same 8-bit value.
      map.push_back(std::uint16_t(((index * (37 + 60 * channel) + 11 * channel) % 256) * 257));
    }
  }
  return map;
}

// The width and height in `fixture` do not count, since the test sets its own.
struct SameAsQtCase {
  std::string name;
  TiffFixture fixture;
};
SKYLOOM_PRINT_CASE_BY_NAME(SameAsQtCase)

class SameAsQtTest : public ::testing::TestWithParam<SameAsQtCase> {};

// Every layout Qt's reader read right gives the area picture it gave, byte for byte, at a size the area
// grows from and one it shrinks from.
TEST_P(SameAsQtTest, GivesThePixelsQtsReaderGave) {
  // At width 101 a bilevel row takes 12 whole bytes and 5 bits of a 13th, so the padding at a
  // row's end is tried too; at 1000 it fills 125 bytes exactly.
  for (const auto& [width, height] : {std::pair{101, 77}, std::pair{1000, 730}}) {
    TiffFixture fixture = GetParam().fixture;
    fixture.width = width;
    fixture.height = height;
    const QByteArray tiff = WriteTiff(fixture, NoiseSamples(fixture.bits));
    const QImage expected = ThroughQt(tiff);
    // Two null images compare equal, so the comparison below would mean nothing without a picture
    // from Qt.
    ASSERT_FALSE(expected.isNull()) << "Qt's reader cannot read it";
    const QImage picture = Decode(tiff);
    EXPECT_TRUE(picture == expected) << width << " x " << height;
  }
}

TiffFixture Rgb(int compression = COMPRESSION_NONE) { return {.compression = compression}; }
TiffFixture Grey(int bits, int photometric = PHOTOMETRIC_MINISBLACK, int compression = COMPRESSION_NONE) {
  return {.samples = 1, .bits = bits, .photometric = photometric, .compression = compression};
}
// The colour map must fit the depth: 4 bits make 16 entries, so 48 values over the three channels.
TiffFixture Palette(int bits) {
  return {.samples = 1, .bits = bits, .photometric = PHOTOMETRIC_PALETTE, .colour_map = WholePalette(bits)};
}
// `extra` says how the fourth sample is to be read: straight alpha, premultiplied alpha or
// unspecified.
TiffFixture Rgba(int bits, int extra) { return {.samples = 4, .bits = bits, .extra = extra}; }
// Orientations 5 to 8 swap the sides, so a picture stored as 101 x 77 stands 77 x 101.
TiffFixture Oriented(int orientation) { return {.orientation = orientation}; }

// Neither test size is a multiple of the tile side of 32: 101 is three tiles and 5 pixels, so the
// tiled case also has tiles that reach past the right and bottom edges.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SameAsQtTest,
    ::testing::Values(
        SameAsQtCase{"Bilevel", Grey(1)},
        SameAsQtCase{"BilevelMinIsWhite", Grey(1, PHOTOMETRIC_MINISWHITE)},
        SameAsQtCase{"BilevelFaxGroup4", Grey(1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4)},
        SameAsQtCase{"Grey2", Grey(2)},
        SameAsQtCase{"Grey4MinIsWhite", Grey(4, PHOTOMETRIC_MINISWHITE)},
        SameAsQtCase{"Grey8", Grey(8)},
        SameAsQtCase{"Grey8MinIsWhite", Grey(8, PHOTOMETRIC_MINISWHITE)},
        SameAsQtCase{"Grey8Lzw", Grey(8, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW)},
        SameAsQtCase{"Grey16", Grey(16)},
        SameAsQtCase{"Grey16BigEndian", {.samples = 1, .bits = 16, .photometric = PHOTOMETRIC_MINISBLACK, .big_endian = true}},
        SameAsQtCase{"Palette1", Palette(1)},
        SameAsQtCase{"Palette4", Palette(4)},
        SameAsQtCase{"Palette8", Palette(8)},
        SameAsQtCase{"Rgb8", Rgb()},
        SameAsQtCase{"Rgb8Lzw", Rgb(COMPRESSION_LZW)},
        SameAsQtCase{"Rgb8LzwPredictor", {.compression = COMPRESSION_LZW, .predictor = 2}},
        SameAsQtCase{"Rgb8Deflate", Rgb(COMPRESSION_ADOBE_DEFLATE)},
        SameAsQtCase{"Rgb8PackBits", Rgb(COMPRESSION_PACKBITS)},
        SameAsQtCase{"Rgb8Zstd", Rgb(COMPRESSION_ZSTD)},
        SameAsQtCase{"Rgb8Jpeg", Rgb(COMPRESSION_JPEG)},
        SameAsQtCase{"YCbCrJpeg", {.photometric = PHOTOMETRIC_YCBCR, .compression = COMPRESSION_JPEG}},
        SameAsQtCase{"Rgb8OneRowAStrip", {.rows_per_strip = 1}},
        SameAsQtCase{"Rgb8PlanesApart", {.separate_planes = true}},
        SameAsQtCase{"Rgb16", {.bits = 16}},
        SameAsQtCase{"Rgb16BigEndianDeflate", {.bits = 16, .compression = COMPRESSION_ADOBE_DEFLATE, .big_endian = true}},
        SameAsQtCase{"Rgba8Straight", Rgba(8, EXTRASAMPLE_UNASSALPHA)},
        SameAsQtCase{"Rgba8Premultiplied", Rgba(8, EXTRASAMPLE_ASSOCALPHA)},
        SameAsQtCase{"Rgba8Unspecified", Rgba(8, EXTRASAMPLE_UNSPECIFIED)},
        SameAsQtCase{"Rgba16Straight", Rgba(16, EXTRASAMPLE_UNASSALPHA)},
        SameAsQtCase{"Rgba16Premultiplied", Rgba(16, EXTRASAMPLE_ASSOCALPHA)},
        SameAsQtCase{"Rgba8Tiled", {.samples = 4, .extra = EXTRASAMPLE_UNASSALPHA, .tile = 32}},
        SameAsQtCase{"Cmyk", {.samples = 4, .photometric = PHOTOMETRIC_SEPARATED}},
        SameAsQtCase{"Mirrored", Oriented(2)},
        SameAsQtCase{"HalfTurn", Oriented(3)},
        SameAsQtCase{"Flipped", Oriented(4)},
        SameAsQtCase{"Transposed", Oriented(5)},
        SameAsQtCase{"QuarterClockwise", Oriented(6)},
        SameAsQtCase{"Transversed", Oriented(7)},
        SameAsQtCase{"QuarterAnticlockwise", Oriented(8)}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
