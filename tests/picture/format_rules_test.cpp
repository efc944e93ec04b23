/*
 * Builds picture files byte by byte, or with the fixture encoders, writes them to a temporary
 * folder and loads them with LoadPicture. A format case pairs a function that makes the bytes with
 * the colours expected at four points of the 640 x 480 result. A refusal case pairs such a
 * function with the failure kind and the exact reason text. The XBM test differs: it compares a
 * whole 640 x 480 picture pixel by pixel. The fixtures are small and known by construction, so
 * expected values come from arithmetic on the stored samples and not from another decoder.
 */
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "picture/picture_loader.h"
#include "tests/picture/format_fixtures.h"
#include "tests/picture/picture_fixtures.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

using testing::FixtureFolder;

// Centres of the four quadrants of the area.
constexpr QPoint kTopLeftCentre{160, 120};
// These points are in the loaded 640 x 480 picture, not in the fixture. Quadrants there are 320 x
// 240, so every centre lies 160 columns and 120 rows from the nearest quadrant edge, and blending
// at an edge while scaling does not reach it.
constexpr QPoint kTopRightCentre{480, 120};
constexpr QPoint kBottomLeftCentre{160, 360};
constexpr QPoint kBottomRightCentre{480, 360};

// The colour is compared as a whole QRgb, alpha included, so an expected value needs alpha FF;
// qRgb() supplies that by itself.
struct Probe {
  QPoint point;
  QRgb colour;
};

// The order is that of reading: top row left to right, then the bottom row. Cases that turn a
// picture express the turn by permuting these four arguments.
std::vector<Probe> Quadrants(QRgb top_left, QRgb top_right, QRgb bottom_left, QRgb bottom_right) {
  return {{kTopLeftCentre, top_left},
          {kTopRightCentre, top_right},
          {kBottomLeftCentre, bottom_left},
          {kBottomRightCentre, bottom_right}};
}

// Gives the upper and lower point of a side the same colour, so a picture of two halves is still
// probed at four places and a fault in one part of its rows shows.
std::vector<Probe> Halves(QRgb left, QRgb right) { return Quadrants(left, right, left, right); }

const std::vector<Probe> kQuadrantColours =
    Quadrants(testing::kTopLeft, testing::kTopRight, testing::kBottomLeft, testing::kBottomRight);
// What the translucent picture must look like over black, rounded to the nearest value. The red
// 229 at alpha 152 is 34808 / 255 = 136.502, so 137 is expected and a reader that truncates to 136
// fails.
const std::vector<Probe> kTranslucentShown = Quadrants(testing::kShownTopLeft, testing::kShownTopRight,
                                                       testing::kShownBottomLeft, testing::kShownBottomRight);
// The stored colours of the translucent quadrants, alpha set aside.
const std::vector<Probe> kTranslucentColours =
    Quadrants(testing::kTranslucentTopLeft | 0xFF000000u, testing::kTranslucentTopRight | 0xFF000000u,
              testing::kTranslucentBottomLeft | 0xFF000000u, testing::kTranslucentBottomRight | 0xFF000000u);

// 64 x 48 has the 4:3 shape of the 640 x 480 result at a tenth of its size, so fixture pixel (16,
// 12) corresponds to the area around (160, 120).
QImage QuadrantImage() { return testing::QuadrantImage(64, 48); }

// A picture whose left half is `left` and right half `right`.
QImage HalvesImage(QRgb left, QRgb right) {
  // ARGB32 stores straight alpha, so setPixel keeps a translucent colour's channels as they are
  // given instead of multiplying them.
  QImage image(64, 48, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, x < image.width() / 2 ? left : right);
  }
  return image;
}

// `left` and `right` values for the two halves of a width x height picture, top row first.
std::vector<std::uint32_t> HalvesValues(int width, int height, std::uint32_t left, std::uint32_t right) {
  // These are raw pixel words as the file will hold them, not QRgb colours; the meaning of their
  // bits comes from the masks passed alongside them. The order, row after row from the top, is the
  // one EncodeBitFieldsBmp takes.
  std::vector<std::uint32_t> values;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) values.push_back(x < width / 2 ? left : right);
  }
  return values;
}

// A raw netpbm picture: `header`, then for each row the `left` samples for its left half and the
// `right` ones for its right half, big-endian when `two_bytes`.
QByteArray RawNetpbm(const char* header, int width, int height, const std::vector<unsigned>& left,
                     const std::vector<unsigned>& right, bool two_bytes) {
  // The header must end with exactly one whitespace character after its last number, because in
  // the raw formats the samples begin right after it. A second one would be read as the first
  // sample byte.
  QByteArray bytes(header);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The number of values in `left` and `right` sets the channels per pixel: one for a PGM,
      // three for a PPM. It has to agree with the magic number in `header`.
      for (const unsigned sample : x < width / 2 ? left : right) {
        // High byte first, as netpbm requires for a maxval above 255: 25900 is 0x652C and is
        // written as 65 2C.
        if (two_bytes) bytes.append(char(sample >> 8));
        bytes.append(char(sample & 0xFF));
      }
    }
  }
  return bytes;
}

// A plain netpbm picture, samples as text, `per_line` samples to a line.
QByteArray PlainNetpbm(const char* header, int width, int height, const std::vector<unsigned>& left,
                       const std::vector<unsigned>& right, const char* separator) {
  // The separator follows each sample, the last of a row too, and a newline then ends the row. An
  // empty separator runs the digits together, which suits only single-digit PBM samples: a 64-wide
  // row becomes 32 ones, 32 zeros and the newline.
  QByteArray bytes(header);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (const unsigned sample : x < width / 2 ? left : right) bytes.append(QByteArray::number(sample) + separator);
    }
    bytes.append('\n');
  }
  return bytes;
}

// A raw PBM with its left half black: bits of 1, most significant first, rows padded to whole bytes.
QByteArray RawPbmLeftBlack(int width, int height) {
  // The raw PBM header has no maxval, so the bits follow the newline after the height directly.
  QByteArray bytes = "P4\n" + QByteArray::number(width) + " " + QByteArray::number(height) + "\n";
  for (int y = 0; y < height; ++y) {
    // Rounds up to whole bytes. A width of 60 gives 67 / 8 = 8 bytes, whose last four bits are
    // padding that the reader has to skip before the next row.
    for (int byte = 0; byte < (width + 7) / 8; ++byte) {
      unsigned value = 0;
      for (int bit = 0; bit < 8; ++bit) {
        // At width 60 the left half is 30 pixels: bytes 0 to 2 are FF, byte 3 covers pixels 24 to
        // 31 and becomes FC, and the rest are 0. Padding bits stay 0 as well.
        if (byte * 8 + bit < width / 2) value |= 0x80u >> bit;
      }
      bytes.append(char(value));
    }
  }
  return bytes;
}

// A colour-mapped TGA of one row, top left first, whose map of 24-bit entries `colours` starts at index
// `first`, the pixels' indexes `indexes`.
QByteArray MappedTga(unsigned first, const std::vector<QRgb>& colours, const std::vector<unsigned>& indexes) {
  // Writes the low byte first, as TGA does; the chained call works because append returns the
  // array itself.
  const auto le16 = [](QByteArray& out, unsigned value) { out.append(char(value & 0xFF)).append(char(value >> 8)); };
  QByteArray tga;
  // The zero is appended as a char, which adds one byte; the string "\0" would count as empty and
  // shift the whole header.
  tga.append('\0').append('\1').append('\1');  // no ID, a colour map, colour-mapped pixels
  // Pixel indexes count from `first`, while the file holds only the entries from there on. With
  // `first` 2 and three colours the valid indexes are 2, 3 and 4, and index 4 picks the third
  // stored entry. The refusal cases use 1 and 5, one step outside on either side.
  le16(tga, first);
  le16(tga, unsigned(colours.size()));
  // The size of a map entry in bits; 24 means three bytes without alpha, matching the loop below
  // that writes them.
  tga.append(char(24));
  // The two zeros are the picture's x and y origin on a screen, then come the width, one pixel per
  // index, and a height of one row.
  le16(tga, 0);
  le16(tga, 0);
  le16(tga, unsigned(indexes.size()));
  le16(tga, 1);
  tga.append(char(8)).append(char(0x20));  // 8 bits a pixel, top row first
  // Entries are stored blue, green, red. The test colours have three different channels (11, 22,
  // 33), so a swapped order is noticed.
  for (const QRgb colour : colours) {
    tga.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
  }
  // One byte per index, so a value above 255 would lose its upper bits here.
  for (const unsigned index : indexes) tga.append(char(index));
  return tga;
}

// A TGA 2.0 file (with its footer) of `width` x `height` as its header states, over the pixels of 4 x 4.
QByteArray TgaStating(int width, int height) {
  // Starts from a valid file so that the stated size is the one thing that disagrees with the
  // rest. The footer keeps its TGA signature at the end, which still identifies the file when the
  // header states no columns or rows.
  QByteArray tga = testing::EncodeTga(testing::QuadrantImage(4, 4), {.footer = true});
  // Bytes 12 to 15 of the 18-byte header are the width and then the height, each low byte first.
  // The conversion to char keeps the low 8 bits, so these four lines cover sizes up to 65535.
  tga[12] = char(width);
  tga[13] = char(width >> 8);
  tga[14] = char(height);
  tga[15] = char(height >> 8);
  return tga;
}

// An ICO of one 32-bit `width` x `height` icon of `colour`, its alpha as the colour has it, with an AND
// mask that marks every pixel transparent.
QByteArray FullyMaskedIcon32(int width, int height, QRgb colour) {
  const auto le16 = [](QByteArray& out, unsigned value) { out.append(char(value & 0xFF)).append(char(value >> 8)); };
  // Two 16-bit halves, the low one first, give the little-endian order of a 32-bit field.
  const auto le32 = [&](QByteArray& out, unsigned value) {
    le16(out, value & 0xFFFF);
    le16(out, value >> 16);
  };
  // The mask has one bit per pixel, and its rows are padded to a multiple of 32 bits. A width of
  // 16 needs 2 bytes of bits but takes (16 + 31) / 32 * 4 = 4.
  const int mask_row_bytes = (width + 31) / 32 * 4;
  QByteArray bitmap;
  // The bitmap header is 40 bytes and states that size itself: three 32-bit fields, two 16-bit
  // ones (planes and bits per pixel), and six more 32-bit ones. The first of those six, 0, says
  // uncompressed. Adding or dropping a field means changing the 40.
  le32(bitmap, 40);
  le32(bitmap, unsigned(width));
  le32(bitmap, unsigned(height * 2));  // the colour rows and the mask's
  le16(bitmap, 1);
  le16(bitmap, 32);
  le32(bitmap, 0);
  le32(bitmap, 0);
  le32(bitmap, 0);
  le32(bitmap, 0);
  le32(bitmap, 0);
  le32(bitmap, 0);
  // Bitmap rows run from the bottom up, but every pixel is alike here, so no order needs to be
  // kept. Four bytes a pixel also means that colour rows need no padding.
  for (int pixel = 0; pixel < width * height; ++pixel) {
    bitmap.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
    bitmap.append(char(qAlpha(colour)));
  }
  // A set mask bit means transparent, so FF throughout would hide the whole icon if the mask were
  // applied. For 16 x 16 this is 4 * 16 = 64 bytes.
  bitmap.append(QByteArray(mask_row_bytes * height, char(0xFF)));
  QByteArray icon;
  // The icon directory: a reserved 0, type 1 for an icon (a cursor has 2), and a count of one
  // image.
  le16(icon, 0);
  le16(icon, 1);
  le16(icon, 1);
  // Width and height have one byte each in the directory, so sizes from 1 to 255 are stored as
  // they are. The two zeros are the palette's colour count, none for 32 bits, and a reserved byte.
  icon.append(char(width)).append(char(height)).append('\0').append('\0');
  le16(icon, 1);
  le16(icon, 32);
  // Must match the bitmap to the byte. For 16 x 16 it is 40 + 1024 + 64 = 1128, the header, the
  // colours and the mask.
  le32(icon, unsigned(bitmap.size()));
  // The bitmap's offset from the start of the file: the 6-byte directory header plus one entry of
  // 16 bytes, 22 in all.
  le32(icon, 6 + 16);
  return icon + bitmap;
}

// A picture whose pixels are known from how it was made comes out with exactly those pixels.
struct FormatRuleCase {
  const char* name;
  std::function<QByteArray()> make;
  std::vector<Probe> expected;
};

SKYLOOM_PRINT_CASE_BY_NAME(FormatRuleCase)

class FormatRuleTest : public ::testing::TestWithParam<FormatRuleCase> {};

// Checks a case from bytes to pixels. Its assertions stop the test early, since the later steps
// depend on a loaded picture of the right size.
TEST_P(FormatRuleTest, ShowsTheStatedPixels) {
  FixtureFolder folder;
  // The bytes are made here, when the test runs, and not while cases are registered. The file name
  // has no extension, so the loader has to recognise the format from the content alone.
  const LoadResult result = LoadPicture(folder.Write("picture", GetParam().make()));
  // The message after << is evaluated only when the assertion fails, which is when there is an
  // error to read.
  ASSERT_TRUE(result.IsLoaded()) << result.error->reason.toStdString();
  // Checked before the probes, because QImage::pixel needs coordinates inside the image and they
  // go as far as (480, 360).
  ASSERT_EQ(result.picture.size(), QSize(640, 480));
  for (const Probe& probe : GetParam().expected) {
    // An exact comparison with no tolerance: a channel off by one fails, which is what the
    // rounding cases rely on. Hexadecimal output lets the channels be read off the message.
    EXPECT_EQ(result.picture.pixel(probe.point), probe.colour)
        << "at " << probe.point.x() << ", " << probe.point.y() << ": " << std::hex << result.picture.pixel(probe.point)
        << " instead of " << probe.colour;
  }
}

using testing::BmpMasks;
using testing::EncodeBitFieldsBmp;
using testing::EncodeTga;
using testing::TgaLayout;

// A case names only the TgaLayout fields it changes; the others keep their defaults, which are
// 24-bit true colour, bottom row first, and no footer. Designated initialisers must follow the
// order in which the fields are declared.
INSTANTIATE_TEST_SUITE_P(
    Tga, FormatRuleTest,
    ::testing::Values(
        // Begins 00 00 02 00 like a cursor file.
        FormatRuleCase{"UncompressedWithoutId", [] { return EncodeTga(QuadrantImage(), {}); }, kQuadrantColours},
        // Begins 00 00 02 00 00 01 like an icon directory of 256 icons, but its footer says TGA: the colour
        // map's fields of a picture without one count for nothing.
        FormatRuleCase{"FooterAndStrayColourMapLength",
                       [] {
                         // Byte 5 is the low byte of the colour map's length in a TGA, and the
                         // high byte of the image count in an icon directory, where 00 01 reads as
                         // 256.
                         QByteArray tga = EncodeTga(QuadrantImage(), {.footer = true});
                         tga[5] = 1;
                         return tga;
                       },
                       kQuadrantColours},
        // The map's first and last entries, its first index 2.
        FormatRuleCase{"MappedFirstAndLastEntries",
                       [] { return MappedTga(2, {0xFF112233, 0xFF445566, 0xFF778899}, {2, 4}); },
                       Halves(0xFF112233, 0xFF778899)},
        FormatRuleCase{"WithImageIdAndFooter",
                       [] { return EncodeTga(QuadrantImage(), {.id = "made by a test", .footer = true}); },
                       kQuadrantColours},
        FormatRuleCase{"RunLengthTrueColour", [] { return EncodeTga(QuadrantImage(), {.image_type = 10}); },
                       kQuadrantColours},
        FormatRuleCase{"RunLengthColourMapped",
                       [] { return EncodeTga(QuadrantImage(), {.image_type = 9, .pixel_bits = 8}); }, kQuadrantColours},
        FormatRuleCase{"ColourMapped", [] { return EncodeTga(QuadrantImage(), {.image_type = 1, .pixel_bits = 8}); },
                       kQuadrantColours},
        FormatRuleCase{"TopLeftOriginAlphaBitsUnused",
                       [] { return EncodeTga(QuadrantImage(), {.pixel_bits = 32, .top_to_bottom = true}); },
                       kQuadrantColours},
        // Grey is stored from the red channel: C0, 20, 30 and D0.
        FormatRuleCase{"RunLengthGreyRightToLeft",
                       [] {
                         // Type 11 is grey (3) plus 8 for run lengths. The rows are stored from
                         // the right, so a reader that ignored the direction bit would show 20 at
                         // the top left in place of C0.
                         return EncodeTga(QuadrantImage(), {.image_type = 11, .pixel_bits = 8, .right_to_left = true});
                       },
                       Quadrants(0xFFC0C0C0, 0xFF202020, 0xFF303030, 0xFFD0D0D0)},
        // 5-bit channels 31 and (16, 8, 1): white and round(v x 255 / 31).
        FormatRuleCase{"SixteenBitChannelsRounded",
                       [] {
                         // The shifts put 16, 8 and 1 into the top five bits of a channel, so
                         // reducing to 5 bits gives them back. Widened again, 16 is 131.6 and 8 is
                         // 65.8, shown as 132 and 66; truncating would give 131 and 65.
                         return EncodeTga(HalvesImage(0xFFFFFFFF, qRgb(16 << 3, 8 << 3, 1 << 3)), {.pixel_bits = 16});
                       },
                       Halves(0xFFFFFFFF, qRgb(132, 66, 8))},
        FormatRuleCase{"StraightAlphaOverBlack",
                       [] {
                         // The descriptor's count of 8 alpha bits is what makes the fourth byte
                         // matter. TopLeftOriginAlphaBitsUnused also has 32 bits a pixel but a
                         // count of 0, and its colours stay unmixed.
                         return EncodeTga(testing::TranslucentQuadrants(64, 48), {.pixel_bits = 32, .alpha_bits = 8});
                       },
                       kTranslucentShown},
        FormatRuleCase{"ExtensionSaysAlphaUnused",
                       [] {
                         // Attributes type 0 in the extension area overrules the descriptor's 8
                         // alpha bits, so the stored colours show at full strength.
                         return EncodeTga(testing::TranslucentQuadrants(64, 48),
                                          {.pixel_bits = 32, .alpha_bits = 8, .footer = true, .attributes_type = 0});
                       },
                       kTranslucentColours},
        // Premultiplied colours are already what shows over black.
        FormatRuleCase{"ExtensionSaysPremultiplied",
                       [] {
                         // Type 4 says that the colours are already multiplied, so (229, 0, 255)
                         // must show unchanged; multiplying by alpha 152 again would give (137, 0,
                         // 152).
                         return EncodeTga(testing::TranslucentQuadrants(64, 48),
                                          {.pixel_bits = 32, .alpha_bits = 8, .footer = true, .attributes_type = 4});
                       },
                       kTranslucentColours}),
    testing::CaseName());

// The values are pixel words whose channels are cut out by masks and widened to 8 bits with
// rounding. White in each 16-bit layout also checks that the highest channel value reaches 255.
INSTANTIATE_TEST_SUITE_P(
    Bmp, FormatRuleTest,
    ::testing::Values(
        // 5-6-5 white, and (16, 32, 1): round(16 x 255 / 31), round(32 x 255 / 63), round(1 x 255 / 31).
        FormatRuleCase{"FiveSixFive",
                       [] {
                         // 0x8401 is 10000 100000 00001 in binary, which gives 131.6, 129.5 and
                         // 8.2 before rounding. The sixth green bit is why green has a divisor of
                         // its own, 63.
                         return EncodeBitFieldsBmp(64, 48, 16, HalvesValues(64, 48, 0xFFFF, 0x8401),
                                                   BmpMasks::kAfterHeader, {0xF800, 0x07E0, 0x001F});
                       },
                       Halves(0xFFFFFFFF, qRgb(132, 130, 8))},
        FormatRuleCase{"FiveFiveFiveWithoutMasks",
                       [] {
                         // With no masks, 16 bits mean 5-5-5 with the top bit unused. 0x4201 is
                         // then (16, 16, 1); read as 5-6-5 it would be (8, 16, 1) and show as (66,
                         // 65, 8).
                         return EncodeBitFieldsBmp(64, 48, 16, HalvesValues(64, 48, 0x7FFF, 0x4201), BmpMasks::kNone,
                                                   {});
                       },
                       Halves(0xFFFFFFFF, qRgb(132, 132, 8))},
        FormatRuleCase{"FiveFiveFiveTopDown",
                       [] {
                         std::vector<std::uint32_t> values(64 * 48, 0);
                         // The first 24 rows of 64 values are white and the rest black. The rows
                         // are stored from the top, so a reader that took them as bottom-up would
                         // show the white half below.
                         std::fill(values.begin(), values.begin() + 64 * 24, 0x7FFF);
                         return EncodeBitFieldsBmp(64, 48, 16, values, BmpMasks::kNone, {}, true);
                       },
                       Quadrants(0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000)},
        FormatRuleCase{"StraightAlphaOverBlack",
                       [] {
                         const QImage image = testing::TranslucentQuadrants(64, 48);
                         std::vector<std::uint32_t> values;
                         for (int y = 0; y < 48; ++y) {
                           // A QRgb is laid out as AARRGGBB, exactly what the four masks below
                           // describe, so pixels go into the file without repacking.
                           for (int x = 0; x < 64; ++x) values.push_back(image.pixel(x, y));
                         }
                         return EncodeBitFieldsBmp(64, 48, 32, values, BmpMasks::kInHeader,
                                                   {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000});
                       },
                       kTranslucentShown},
        // 10-10-10-2: (1023, 512, 0) at alpha 3 is (255, 128, 0); at alpha 2 (170) it shows (170, 85, 0).
        FormatRuleCase{"TenBitChannelsTwoBitAlpha",
                       [] {
                         // Red is full and green is 512 of 1023, which is 127.6 and shows as 128.
                         // At alpha 2 of 3, green comes to 85 whether it is worked out from 127.6
                         // or from the rounded 128.
                         const std::uint32_t colour = (1023u << 20) | (512u << 10);
                         return EncodeBitFieldsBmp(64, 48, 32, HalvesValues(64, 48, (3u << 30) | colour, (2u << 30) | colour),
                                                   BmpMasks::kAfterHeader,
                                                   {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000});
                       },
                       Halves(qRgb(255, 128, 0), qRgb(170, 85, 0))}),
    testing::CaseName());

// A sample shows as sample x 255 / maxval rounded to the nearest value, with halves going up.
// Keeping just the high byte of a 16-bit sample is not enough: 129 has a high byte of 0 but must
// show as 1. The headers separate their fields by spaces or newlines, and one contains a comment
// line, all of which the reader has to take.
INSTANTIATE_TEST_SUITE_P(
    Netpbm, FormatRuleTest,
    ::testing::Values(
        // 25900 / 257 = 100.78 shows as 101; 65535 as 255.
        FormatRuleCase{"SixteenBitPgm",
                       [] { return RawNetpbm("P5\n# made by a test\n64 48\n65535\n", 64, 48, {25900}, {65535}, true); },
                       Halves(qRgb(101, 101, 101), qRgb(255, 255, 255))},
        // 129 / 257 = 0.502 rounds up, 128 / 257 = 0.498 down.
        FormatRuleCase{"SixteenBitPpm",
                       [] { return RawNetpbm("P6 64 48 65535\n", 64, 48, {25900, 129, 65535}, {0, 32896, 128}, true); },
                       Halves(qRgb(101, 1, 255), qRgb(0, 128, 0))},
        // Sample 1 of maxval 2 is exactly halfway, 127.5, and rounds up.
        FormatRuleCase{"MaxvalTwoHalfway",
                       [] { return RawNetpbm("P6\n64 48\n2\n", 64, 48, {1, 2, 0}, {0, 1, 1}, false); },
                       Halves(qRgb(128, 255, 0), qRgb(0, 128, 128))},
        // 500 of 1000 is halfway and rounds up; 2 of 1000 is 0.51; 998 of 1000 is 254.49.
        FormatRuleCase{"PlainMaxvalThousand",
                       [] { return PlainNetpbm("P3\n64 48\n1000\n", 64, 48, {500, 2, 998}, {1000, 0, 1}, " "); },
                       Halves(qRgb(128, 1, 254), qRgb(255, 0, 0))},
        FormatRuleCase{"PlainPgmMaxvalFifteen",
                       [] { return PlainNetpbm("P2 64 48 15\n", 64, 48, {1}, {15}, "\t"); },
                       Halves(qRgb(17, 17, 17), qRgb(255, 255, 255))},
        // Plain PBM needs no space between its digits; 1 is black.
        FormatRuleCase{"PlainPbm", [] { return PlainNetpbm("P1\n64 48\n", 64, 48, {1}, {0}, ""); },
                       Halves(qRgb(0, 0, 0), qRgb(255, 255, 255))},
        FormatRuleCase{"RawPbmOddWidth", [] { return RawPbmLeftBlack(60, 48); },
                       Halves(qRgb(0, 0, 0), qRgb(255, 255, 255))}),
    testing::CaseName());

// A flat picture of `colour`.
QImage Flat(int width, int height, QRgb colour) {
  // A new QImage has undefined pixels until it is filled. RGB32 has no alpha, so the frame is
  // opaque whatever the colour's top byte says.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Orientation 6 asks for a quarter turn clockwise and 3 for a half turn, which swaps diagonal
// corners. Turning the first case the wrong way would put the stored top right at the top left
// instead of the stored bottom left. Exact colours can be expected because the pictures are coded
// as lossless.
INSTANTIATE_TEST_SUITE_P(
    Webp, FormatRuleTest,
    ::testing::Values(
        // Stored 48 x 64 to be turned a quarter clockwise: the stored bottom left comes to the top left.
        FormatRuleCase{"WebpExifQuarterClockwise",
                       [] { return testing::WebpWithExifOrientation(testing::QuadrantImage(48, 64), 6, false); },
                       Quadrants(testing::kBottomLeft, testing::kTopLeft, testing::kBottomRight, testing::kTopRight)},
        FormatRuleCase{"WebpExifWithPrefixHalfTurn",
                       [] { return testing::WebpWithExifOrientation(QuadrantImage(), 3, true); },
                       Quadrants(testing::kBottomRight, testing::kBottomLeft, testing::kTopRight, testing::kTopLeft)},
        FormatRuleCase{"WebpStraightAlpha",
                       [] { return testing::Encode(testing::TranslucentQuadrants(64, 48), "webp", 100); },
                       kTranslucentShown},
        FormatRuleCase{"WebpTurnedStraightAlpha",
                       [] {
                         // Laying the picture over black and turning it do not affect each other,
                         // so the expected values are the shown colours with their corners swapped
                         // diagonally.
                         return testing::WebpWithExifOrientation(testing::TranslucentQuadrants(64, 48), 3, false);
                       },
                       Quadrants(testing::kShownBottomRight, testing::kShownBottomLeft, testing::kShownTopRight,
                                 testing::kShownTopLeft)},
        // The first frame fills the bottom right quarter of an opaque canvas, whose rest shows black; the
        // second frame, over all of it, is never shown.
        FormatRuleCase{"WebpAnimationsFirstFrame",
                       [] {
                         // At (32, 24) a 32 x 24 frame covers columns 32 to 63 and rows 24 to 47,
                         // so three probes see bare canvas and one sees the frame.
                         return testing::AnimatedWebp(64, 48, false,
                                                      {testing::WebpFrame{Flat(32, 24, testing::kTopRight), 32, 24},
                                                       testing::WebpFrame{Flat(64, 48, testing::kTopLeft), 0, 0}});
                       },
                       Quadrants(0xFF000000, 0xFF000000, 0xFF000000, testing::kTopRight)},
        // A frame's own alpha counts only where the file says it has transparency.
        FormatRuleCase{"WebpAnimationWithoutTheAlphaFlag",
                       [] {
                         // The frame's pixels carry alpha but the file's flag is off, so the top
                         // left must show (229, 0, 255) and not (137, 0, 152).
                         return testing::AnimatedWebp(
                             64, 48, false, {testing::WebpFrame{testing::TranslucentQuadrants(64, 48), 0, 0}});
                       },
                       kTranslucentColours}),
    testing::CaseName());

// Both ways to transparency are covered: an alpha channel, mixed with black in proportion, and a
// mask or a transparent colour, which leaves a quadrant fully black. The TIFF arguments after the
// image are samples, bits, kind of extra sample and orientation.
INSTANTIATE_TEST_SUITE_P(
    QtReaders, FormatRuleTest,
    ::testing::Values(
        FormatRuleCase{"TiffOrientationQuarterClockwise",
                       [] { return testing::EncodeTiff(testing::QuadrantImage(48, 64), 3, 8, 0, 6); },
                       Quadrants(testing::kBottomLeft, testing::kTopLeft, testing::kBottomRight, testing::kTopRight)},
        FormatRuleCase{"TiffStraightAlpha",
                       [] { return testing::EncodeTiff(testing::TranslucentQuadrants(64, 48), 4, 8, 2, 0); },
                       kTranslucentShown},
        FormatRuleCase{"TiffSixteenBitStraightAlpha",
                       [] { return testing::EncodeTiff(testing::TranslucentQuadrants(64, 48), 4, 16, 2, 0); },
                       kTranslucentShown},
        // Premultiplied samples are what shows: the shown colours stored with their alphas.
        FormatRuleCase{"TiffPremultipliedAlpha",
                       [] {
                         // Turns the straight picture into its premultiplied form. The top left
                         // becomes 0x98890098, the shown (137, 0, 152) with alpha 152, and must
                         // come out as (137, 0, 152). Taken for straight colours, the red would be
                         // multiplied once more and show as 82.
                         QImage image = testing::TranslucentQuadrants(64, 48);
                         for (int y = 0; y < 48; ++y) {
                           for (int x = 0; x < 64; ++x) {
                             const bool left = x < 32;
                             const bool top = y < 24;
                             const QRgb colour = top ? (left ? testing::kShownTopLeft : testing::kShownTopRight)
                                                     : (left ? testing::kShownBottomLeft : testing::kShownBottomRight);
                             // The alpha is read from the pixel before it is overwritten, so each
                             // quadrant keeps its own.
                             image.setPixel(x, y, (colour & 0x00FFFFFFu) | (image.pixel(x, y) & 0xFF000000u));
                           }
                         }
                         return testing::EncodeTiff(image, 4, 16, 1, 0);
                       },
                       kTranslucentShown},
        FormatRuleCase{"IcoStraightAlpha",
                       [] { return testing::Encode(testing::TranslucentQuadrants(64, 48), "ico"); },
                       kTranslucentShown},
        FormatRuleCase{"IcoPaletteWithMask",
                       [] { return testing::EncodeIcon(QuadrantImage(), 1, testing::kTopRight, false); },
                       Quadrants(testing::kTopLeft, 0xFF000000, testing::kBottomLeft, testing::kBottomRight)},
        FormatRuleCase{"CurPaletteWithMask",
                       [] { return testing::EncodeIcon(QuadrantImage(), 2, testing::kBottomLeft, false); },
                       Quadrants(testing::kTopLeft, testing::kTopRight, 0xFF000000, testing::kBottomRight)},
        // The icon's own alpha says every pixel is opaque; the mask is for icons without alpha.
        FormatRuleCase{"Ico32BitAlphaOverAFullMask", [] { return FullyMaskedIcon32(16, 16, 0xFFFF0000); },
                       Quadrants(0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000)},
        FormatRuleCase{"IcoHoldingAPng",
                       [] { return testing::EncodeIcon(testing::TranslucentQuadrants(64, 48), 1, 0, true); },
                       kTranslucentShown},
        FormatRuleCase{"GifTransparentColour",
                       [] { return testing::EncodeGifWithTransparency(QuadrantImage(), testing::kTopRight); },
                       Quadrants(testing::kTopLeft, 0xFF000000, testing::kBottomLeft, testing::kBottomRight)}),
    testing::CaseName());

// XBM values in any layout of lines give the same picture: 640 x 480, so that every pixel is compared.
struct XbmCase {
  // The values' width and the text between them are all that varies; the picture described is the
  // same in each case.
  const char* name;
  bool sixteen_bit;
  const char* separator;  // between values
};

SKYLOOM_PRINT_CASE_BY_NAME(XbmCase)

class XbmTest : public ::testing::TestWithParam<XbmCase> {};

// Black where (x / 3 + y) is even, in stripes three pixels wide that step one row at a time.
bool IsBlack(int x, int y) { return (x / 3 + y) % 2 == 0; }

// Writes the stripes as C source text and reads them back. The picture already has the size of the
// result, so each stored bit can be compared with one pixel without any scaling.
TEST_P(XbmTest, EveryPixelAsStored) {
  // 640 divides evenly by both widths, into 80 char or 40 short values a row, so no row has
  // padding bits.
  const int bits = GetParam().sixteen_bit ? 16 : 8;
  QByteArray text = "#define stripes_width 640\n#define stripes_height 480\nstatic unsigned ";
  text += GetParam().sixteen_bit ? "short" : "char";
  text += " stripes_bits[] = {";
  for (int y = 0; y < 480; ++y) {
    for (int start = 0; start < 640; start += bits) {
      unsigned value = 0;
      // The lowest bit is the leftmost pixel, and a set bit is black. Row 0 begins with three
      // black, three white and two black pixels, so its first char is 0xC7 and its first short
      // 0x71C7. Reading the bits in the opposite order would turn 0xC7 into 0xE3, and the
      // comparison would notice.
      for (int bit = 0; bit < bits; ++bit) value |= IsBlack(start + bit, y) ? 1u << bit : 0u;
      // The separator goes before each value but the first, so none trails before the closing
      // brace. With ", " the 38400 char values form a single line of about 230,000 characters.
      if (y > 0 || start > 0) text += GetParam().separator;
      // Padded with zeros to two digits for a char and four for a short, so values have the same
      // length throughout.
      text += "0x" + QByteArray::number(value, 16).rightJustified(bits / 4, '0');
    }
  }
  text += "};\n";
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("stripes.xbm", text));
  ASSERT_TRUE(result.IsLoaded()) << result.error->reason.toStdString();
  int wrong = 0;
  for (int y = 0; y < 480; ++y) {
    // Adds one for each differing pixel, so a broken reader gives one failure with a count instead
    // of up to 307200 messages.
    for (int x = 0; x < 640; ++x) wrong += result.picture.pixel(x, y) != (IsBlack(x, y) ? 0xFF000000u : 0xFFFFFFFFu);
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, XbmTest,
                         ::testing::Values(XbmCase{"AllOnOneLine", false, ", "}, XbmCase{"OnePerLine", false, ",\n"},
                                           XbmCase{"NoSpaces", false, ","},
                                           XbmCase{"ShortValuesOnOneLine", true, ", "}),
                         testing::CaseName());

// Pictures that cannot be shown as they are stored are refused with the reason.
struct RefusalCase {
  // Both the kind of failure and the whole sentence shown to the user are compared, so rewording a
  // message in the loader means changing it here too.
  const char* name;
  std::function<QByteArray()> make;
  LoadFailure failure;
  const char* reason;
};

SKYLOOM_PRINT_CASE_BY_NAME(RefusalCase)

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// The error is read only after the assertion has established that loading failed. As in the format
// test, the file name has no extension to hint at the format.
TEST_P(RefusalTest, IsRefusedWithItsReason) {
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("picture", GetParam().make()));
  ASSERT_FALSE(result.IsLoaded());
  EXPECT_EQ(result.error->failure, GetParam().failure);
  EXPECT_EQ(result.error->reason.toStdString(), GetParam().reason);
}

// There is no footer by default, so the last 40 bytes belong to the pixel data. Uncompressed, that
// is 13 pixels and a third, so the cut also splits a pixel.
QByteArray CutTga(int image_type) {
  const QByteArray tga = EncodeTga(testing::NoiseImage(64, 48), {.image_type = image_type});
  return tga.left(tga.size() - 40);
}

// A file that ends too early must be told apart from one whose content is wrong: kTruncated for
// the first, kDamaged for the second. Where raw bytes contain zeros, the length is passed
// explicitly, because a QByteArray made from a plain C string stops at the first zero. The PPM has
// 9 bytes of header and 3 samples, hence 12.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusalTest,
    ::testing::Values(
        RefusalCase{"TgaCutShort", [] { return CutTga(2); }, LoadFailure::kTruncated,
                    "The file is truncated: the TGA data ends before the picture does"},
        RefusalCase{"RunLengthTgaCutShort", [] { return CutTga(10); }, LoadFailure::kTruncated,
                    "The file is truncated: the TGA data ends before the picture does"},
        RefusalCase{"TgaOfUnknownType",
                    [] {
                      // Byte 2 of the header is the image type. The footer still marks the file as
                      // TGA, so the loader gets as far as judging the type.
                      QByteArray tga = EncodeTga(QuadrantImage(), {.footer = true});
                      tga[2] = 7;
                      return tga;
                    },
                    LoadFailure::kDamaged, "The TGA data is damaged (image type 7 is unknown)"},
        RefusalCase{"TgaIndexOutsideItsMap",
                    [] {
                      QByteArray tga = EncodeTga(QuadrantImage(), {.image_type = 1, .pixel_bits = 8});
                      // The first pixel's index, after the 18-byte header and a map of four 3-byte
                      // colours, at byte 30. The offset holds only while the picture has four
                      // colours and no image ID.
                      tga[18 + 4 * 3] = char(200);
                      return tga;
                    },
                    LoadFailure::kDamaged, "The TGA data is damaged (colour index 200 is not in its colour map)"},
        RefusalCase{"TgaIndexJustPastItsMap", [] { return MappedTga(2, {0xFF112233, 0xFF445566, 0xFF778899}, {2, 5}); },
                    LoadFailure::kDamaged, "The TGA data is damaged (colour index 5 is not in its colour map)"},
        RefusalCase{"TgaIndexJustBeforeItsMap",
                    [] { return MappedTga(2, {0xFF112233, 0xFF445566, 0xFF778899}, {1, 4}); }, LoadFailure::kDamaged,
                    "The TGA data is damaged (colour index 1 is not in its colour map)"},
        RefusalCase{"TgaOfNoColumns", [] { return TgaStating(0, 4); }, LoadFailure::kDamaged,
                    "The TGA data is damaged (the picture has no pixels)"},
        RefusalCase{"TgaOfNoRows", [] { return TgaStating(4, 0); }, LoadFailure::kDamaged,
                    "The TGA data is damaged (the picture has no pixels)"},
        RefusalCase{"TgaOfNoColumnsOrRows", [] { return TgaStating(0, 0); }, LoadFailure::kDamaged,
                    "The TGA data is damaged (the picture has no pixels)"},
        // Rows of 15 bytes padded to 16: 740 bytes hold 49 rows unpadded but only 46 of the 48 padded.
        RefusalCase{"BmpCutInsideItsRowPadding",
                    [] {
                      // The whole file is 54 bytes of headers and 48 rows of 16 bytes, 822 in all;
                      // taking off 28 leaves the 740 bytes of pixel data. A check that forgot the
                      // padding would find enough data and accept the file.
                      const QByteArray bmp = testing::Encode(testing::NoiseImage(5, 48), "bmp");
                      return bmp.left(bmp.size() - 28);
                    },
                    LoadFailure::kTruncated, "The file is truncated: the BMP data ends before the picture does"},
        RefusalCase{"IcoCutShort",
                    [] {
                      // The mask comes last in an icon's bitmap. At 64 x 48 it has 48 rows of 8
                      // bytes, 384 in all, so the cut of 300 falls inside it while the colours are
                      // complete.
                      const QByteArray icon = testing::EncodeIcon(QuadrantImage(), 1, testing::kTopRight, false);
                      return icon.left(icon.size() - 300);
                    },
                    LoadFailure::kTruncated, "The file is truncated: the ICO data ends before the picture does"},
        RefusalCase{"PpmSampleAboveMaxval", [] { return QByteArray("P6\n1 1\n2\n\x03\x00\x00", 12); },
                    LoadFailure::kDamaged, "The PPM data is damaged (sample 3 is above its maxval 2)"},
        RefusalCase{"PgmZeroMaxval", [] { return QByteArray("P5\n1 1\n0\n\x00", 10); }, LoadFailure::kDamaged,
                    "The PGM data is damaged (its maxval is not a number from 1 to 65535)"},
        RefusalCase{"PgmCutShort", [] { return RawNetpbm("P5\n64 48\n65535\n", 64, 48, {1}, {2}, true).left(3000); },
                    LoadFailure::kTruncated, "The file is truncated: the PGM data ends before the picture does"},
        RefusalCase{"PlainPpmCutShort",
                    [] { return PlainNetpbm("P3\n64 48\n255\n", 64, 48, {1, 2, 3}, {4, 5, 6}, " ").left(10000); },
                    LoadFailure::kTruncated, "The file is truncated: the PPM data ends before the picture does"},
        RefusalCase{"XbmCutShort",
                    [] {
                      // 16 x 4 pixels need eight char values. Five are given and the text stops
                      // without a closing brace, so the file counts as cut short; the next case
                      // has the same five values but closes its list, and counts as damaged.
                      return QByteArray("#define cut_width 16\n#define cut_height 4\nstatic char cut_bits[] = {\n"
                                        "0x01, 0x02, 0x03, 0x04, 0x05,");
                    },
                    LoadFailure::kTruncated, "The file is truncated: the XBM data ends before the picture does"},
        RefusalCase{"XbmTooFewValues",
                    [] {
                      return QByteArray("#define few_width 16\n#define few_height 4\nstatic char few_bits[] = {\n"
                                        "0x01, 0x02, 0x03, 0x04, 0x05 };\n");
                    },
                    LoadFailure::kDamaged, "The XBM data is damaged (it holds fewer values than its 16 x 4 pixels need)"},
        RefusalCase{"XbmValueTooLarge",
                    [] {
                      // 8 x 2 pixels need two values and two are there, so the size of 0x1FF, 511,
                      // is the only thing to object to.
                      return QByteArray("#define big_width 8\n#define big_height 2\nstatic char big_bits[] = {\n"
                                        "0x01, 0x1FF };\n");
                    },
                    LoadFailure::kDamaged, "The XBM data is damaged (a value is not a number from 0 to 255)"},
        RefusalCase{"BmpMaskWithAGap",
                    [] {
                      // 0xF0F0 has bits 4 to 7 and 12 to 15 set with four clear bits between them.
                      // The other two masks are single runs that do not overlap it, so the gap is
                      // the one reason to refuse.
                      return EncodeBitFieldsBmp(4, 4, 16, HalvesValues(4, 4, 0, 1), BmpMasks::kAfterHeader,
                                                {0xF0F0, 0x0F00, 0x000F});
                    },
                    LoadFailure::kDamaged,
                    "The BMP data is damaged (channel mask 0x0000f0f0 is not a run of 1 to 16 bits)"},
        RefusalCase{"SixteenBitBmpCutShort",
                    [] {
                      // A row is 64 x 2 = 128 bytes and needs no padding, so the missing 10 bytes
                      // are five whole pixels of the last stored row.
                      const QByteArray bmp = EncodeBitFieldsBmp(64, 48, 16, HalvesValues(64, 48, 0, 1), BmpMasks::kNone, {});
                      return bmp.left(bmp.size() - 10);
                    },
                    LoadFailure::kTruncated, "The file is truncated: the BMP data ends before the picture does"}),
    testing::CaseName());

// A WebP file of `quality` (100: lossless) with `count` bytes from `at` on set to `value`.
QByteArray WebpWithBytes(int quality, int at, int count, char value) {
  // Overwrites bytes without changing the file's length, so the sizes stated in its headers still
  // hold and the result is damaged, not truncated. `at` + `count` must stay within the file.
  QByteArray webp = testing::Encode(testing::NoiseImage(64, 48), "webp", quality);
  for (int k = 0; k < count; ++k) webp[at + k] = value;
  return webp;
}

// The headers are kept and go on stating the full size, which is how the missing third can be
// recognised.
QByteArray CutWebp(const QByteArray& webp) { return webp.left(webp.size() * 2 / 3); }

// Fixed offsets count from the start of the file: 12 bytes of RIFF header and 8 of chunk header
// put the first byte of picture data at 20. That is the lossless signature, 2F, changed here to
// 2E. In a lossy file three bytes of frame tag come first, so the start code is at 23 to 25.
INSTANTIATE_TEST_SUITE_P(
    Webp, RefusalTest,
    ::testing::Values(
        RefusalCase{"LossyWebpCutShort",
                    [] { return CutWebp(testing::Encode(testing::NoiseImage(64, 48), "webp", 80)); },
                    LoadFailure::kTruncated, "The file is truncated: the WEBP data ends before the picture does"},
        RefusalCase{"LosslessWebpCutShort",
                    [] { return CutWebp(testing::Encode(testing::NoiseImage(64, 48), "webp", 100)); },
                    LoadFailure::kTruncated, "The file is truncated: the WEBP data ends before the picture does"},
        RefusalCase{"AnimatedWebpCutShort",
                    [] {
                      return CutWebp(testing::AnimatedWebp(64, 48, false,
                                                           {testing::WebpFrame{testing::NoiseImage(64, 48), 0, 0},
                                                            testing::WebpFrame{testing::NoiseImage(32, 24), 2, 2}}));
                    },
                    LoadFailure::kTruncated, "The file is truncated: the WEBP data ends before the picture does"},
        // The lossy frame's start code (9D 01 2A, after the chunk header and the 3-byte frame tag), and the
        // lossless signature byte.
        RefusalCase{"LossyWebpWithoutItsStartCode", [] { return WebpWithBytes(80, 23, 3, 0); },
                    LoadFailure::kDamaged, "The WEBP data is damaged (libwebp cannot decode it)"},
        RefusalCase{"LosslessWebpWithoutItsSignature", [] { return WebpWithBytes(100, 20, 1, 0x2e); },
                    LoadFailure::kDamaged, "The WEBP data is damaged (libwebp cannot decode it)"},
        // Code lengths of every Huffman code and the pixels after them set to all ones.
        RefusalCase{"LosslessWebpOfDamagedCodes", [] { return WebpWithBytes(100, 30, 200, char(0xFF)); },
                    LoadFailure::kDamaged, "The WEBP data is damaged (libwebp cannot decode it)"},
        // A frame wider than the canvas it is on.
        RefusalCase{"AnimationsFrameBeyondItsCanvas",
                    [] {
                      // The frame is placed at (0, 0) by default, so its 64 x 48 pixels exceed the
                      // 32 x 24 canvas in both directions.
                      return testing::AnimatedWebp(32, 24, false, {testing::WebpFrame{testing::NoiseImage(64, 48)}});
                    },
                    LoadFailure::kDamaged, "The WEBP data is damaged (libwebp cannot read its frames)"},
        // A canvas of 65536 x 16384 in a file of a few hundred bytes, which libwebp takes (up to 2^32 pixels).
        RefusalCase{"AnimationOfAHugeCanvas",
                    [] {
                      // The canvas is 2^30 pixels, 4 GiB at four bytes each, though its one frame
                      // is tiny. The size therefore has to be judged from the header, before
                      // memory for a canvas is taken. The height, 16384, is just one above the
                      // limit named in the message.
                      return testing::AnimatedWebp(65536, 16384, false,
                                                   {testing::WebpFrame{testing::NoiseImage(32, 24)}});
                    },
                    LoadFailure::kTooLarge,
                    "The picture is too large: its animation's canvas of 65536 x 16384 pixels is larger than a "
                    "WebP picture may be (16383 x 16383)"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
