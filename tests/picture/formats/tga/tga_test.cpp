/*
 * Feeds small TGA files, built in memory, to two parameterised test suites. FormatRuleTest gets
 * files that should load, each with the colours expected from it, and RefusalTest gets broken
 * ones, each with the expected kind of failure and its message. EncodeTga makes most of the bytes,
 * and MappedTga writes its own header where a test needs control over the colour map. Several
 * cases then overwrite single bytes at fixed offsets in the 18-byte TGA header, or just after it,
 * so they depend on that layout and on no image ID coming before the data they patch.
 */
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

#include "tests/picture/fixtures/format_fixtures.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/picture/formats/format_rules_test.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

using testing::EncodeTga;

// A picture whose left half is `left` and right half `right`.
QImage HalvesImage(QRgb left, QRgb right) {
  // ARGB32 keeps the given colours exactly, alpha included. At 64 columns, x from 0 to 31 takes
  // the left colour and x from 32 to 63 the right.
  QImage image(64, 48, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, x < image.width() / 2 ? left : right);
  }
  return image;
}

// A colour-mapped TGA of one row, top left first, whose map of 24-bit entries `colours` starts at index
// `first`, the pixels' indexes `indexes`.
QByteArray MappedTga(unsigned first, const std::vector<QRgb>& colours, const std::vector<unsigned>& indexes) {
  // TGA stores its 16-bit fields low byte first, so 2 becomes 02 00. Values above 65535 do not
  // fit.
  const auto le16 = [](QByteArray& out, unsigned value) { out.append(char(value & 0xFF)).append(char(value >> 8)); };
  QByteArray tga;
  tga.append('\0').append('\1').append('\1');  // no ID, a colour map, colour-mapped pixels
  // Pixel indexes count from this value, not from zero. With a first index of 2 and three colours
  // the valid indexes are 2 to 4: index 2 picks the first entry, index 4 the third, and 1 and 5
  // fall just outside.
  le16(tga, first);
  le16(tga, unsigned(colours.size()));
  // Bits in one map entry, which must agree with the three bytes written for each colour below.
  tga.append(char(24));
  // The two zero fields are the picture's origin. They must be present all the same, or the width
  // and height after them would land at the wrong offsets.
  le16(tga, 0);
  le16(tga, 0);
  le16(tga, unsigned(indexes.size()));
  le16(tga, 1);
  tga.append(char(8)).append(char(0x20));  // 8 bits a pixel, top row first
  for (const QRgb colour : colours) {
    // Entries are stored blue, green, red. The alpha of the given colour is dropped.
    tga.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
  }
  // One byte for each pixel, to match the 8 bits stated in the header, so an index above 255 would
  // lose its high bits.
  for (const unsigned index : indexes) tga.append(char(index));
  return tga;
}

// A TGA 2.0 file (with its footer) of `width` x `height` as its header states, over the pixels of 4 x 4.
QByteArray TgaStating(int width, int height) {
  // Only the stated size changes below. The pixel data and the footer stay those of a 4 x 4
  // picture, so a refusal comes from the header's numbers and not from missing data.
  QByteArray tga = testing::EncodeTga(testing::QuadrantImage(4, 4), {.footer = true});
  // Bytes 12 and 13 hold the width and bytes 14 and 15 the height, low byte first.
  tga[12] = char(width);
  tga[13] = char(width >> 8);
  tga[14] = char(height);
  tga[15] = char(height >> 8);
  return tga;
}

// Each case gives a name, a lambda making the file and the colours to expect. The same quadrant
// picture goes through several encodings with the same expected colours, so a difference points to
// the encoding. The last argument names the cases, and googletest needs those names to be unique.
INSTANTIATE_TEST_SUITE_P(
    Tga, FormatRuleTest,
    ::testing::Values(
        // Begins 00 00 02 00 like a cursor file.
        FormatRuleCase{"UncompressedWithoutId", [] { return EncodeTga(QuadrantImage(), {}); }, QuadrantColours()},
        // Begins 00 00 02 00 00 01 like an icon directory of 256 icons, but its footer says TGA: the colour
        // map's fields of a picture without one count for nothing.
        FormatRuleCase{"FooterAndStrayColourMapLength",
                       [] {
                         QByteArray tga = EncodeTga(QuadrantImage(), {.footer = true});
                         // Byte 5 is the low byte of the colour map's length. Byte 1 still says
                         // there is no map, so the length of 1 describes nothing.
                         tga[5] = 1;
                         return tga;
                       },
                       QuadrantColours()},
        // The map's first and last entries, its first index 2.
        FormatRuleCase{"MappedFirstAndLastEntries",
                       [] { return MappedTga(2, {0xFF112233, 0xFF445566, 0xFF778899}, {2, 4}); },
                       Halves(0xFF112233, 0xFF778899)},
        FormatRuleCase{"WithImageIdAndFooter",
                       [] { return EncodeTga(QuadrantImage(), {.id = "made by a test", .footer = true}); },
                       QuadrantColours()},
        FormatRuleCase{"RunLengthTrueColour", [] { return EncodeTga(QuadrantImage(), {.image_type = 10}); },
                       QuadrantColours()},
        FormatRuleCase{"RunLengthColourMapped",
                       [] { return EncodeTga(QuadrantImage(), {.image_type = 9, .pixel_bits = 8}); },
                       QuadrantColours()},
        FormatRuleCase{"ColourMapped", [] { return EncodeTga(QuadrantImage(), {.image_type = 1, .pixel_bits = 8}); },
                       QuadrantColours()},
        FormatRuleCase{"TopLeftOriginAlphaBitsUnused",
                       [] { return EncodeTga(QuadrantImage(), {.pixel_bits = 32, .top_to_bottom = true}); },
                       QuadrantColours()},
        // Grey is stored from the red channel: C0, 20, 30 and D0.
        FormatRuleCase{"RunLengthGreyRightToLeft",
                       [] {
                         // Type 11 is run-length grey. The pixels are stored from right to left,
                         // so a reader that ignored the direction would swap the left and right
                         // quadrants.
                         return EncodeTga(QuadrantImage(), {.image_type = 11, .pixel_bits = 8, .right_to_left = true});
                       },
                       Quadrants(0xFFC0C0C0, 0xFF202020, 0xFF303030, 0xFFD0D0D0)},
        // 5-bit channels 31 and (16, 8, 1): white and round(v x 255 / 31).
        FormatRuleCase{"SixteenBitChannelsRounded",
                       [] {
                         // The shifts place the 5-bit values in the top bits of 8-bit channels. 16
                         // x 255 / 31 is 131.6 and 8 x 255 / 31 is 65.8, so the expected 132 and
                         // 66 tell rounding from truncation, which would give 131 and 65.
                         return EncodeTga(HalvesImage(0xFFFFFFFF, qRgb(16 << 3, 8 << 3, 1 << 3)), {.pixel_bits = 16});
                       },
                       Halves(0xFFFFFFFF, qRgb(132, 66, 8))},
        FormatRuleCase{"StraightAlphaOverBlack",
                       [] {
                         // No footer or attributes type is asked for here, so the header's count
                         // of 8 alpha bits is what says that the alpha matters.
                         return EncodeTga(testing::TranslucentQuadrants(64, 48), {.pixel_bits = 32, .alpha_bits = 8});
                       },
                       TranslucentShown()},
        FormatRuleCase{"ExtensionSaysAlphaUnused",
                       [] {
                         // The pixels and alpha bits are those of the case above. Only the
                         // attributes type of 0 tells the reader to ignore the alpha, so the
                         // colours must come out unblended.
                         return EncodeTga(testing::TranslucentQuadrants(64, 48),
                                          {.pixel_bits = 32, .alpha_bits = 8, .footer = true, .attributes_type = 0});
                       },
                       TranslucentColours()},
        // Premultiplied colours are already what shows over black.
        FormatRuleCase{"ExtensionSaysPremultiplied",
                       [] {
                         return EncodeTga(testing::TranslucentQuadrants(64, 48),
                                          {.pixel_bits = 32, .alpha_bits = 8, .footer = true, .attributes_type = 4});
                       },
                       TranslucentColours()}),
    testing::CaseName());

// Makes a TGA whose header is whole but whose pixels stop early. Noise hardly compresses, so with
// run-length type 10 the last 40 bytes also hold pixel data.
QByteArray CutTga(int image_type) {
  const QByteArray tga = EncodeTga(testing::NoiseImage(64, 48), {.image_type = image_type});
  return tga.left(tga.size() - 40);
}

// Each case pairs a broken file with the failure kind and message expected. Data that ends early
// counts as truncated, while impossible values count as damaged. The three map cases try an index
// far outside the map and those directly after and before it, to catch errors of one at either
// end.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusalTest,
    ::testing::Values(
        RefusalCase{"TgaCutShort", [] { return CutTga(2); }, LoadFailure::kTruncated,
                    "The file is truncated: the TGA data ends before the picture does"},
        RefusalCase{"RunLengthTgaCutShort", [] { return CutTga(10); }, LoadFailure::kTruncated,
                    "The file is truncated: the TGA data ends before the picture does"},
        RefusalCase{"TgaOfUnknownType",
                    [] {
                      // The footer still marks the file as TGA once the header's image type no
                      // longer makes sense.
                      QByteArray tga = EncodeTga(QuadrantImage(), {.footer = true});
                      tga[2] = 7;
                      return tga;
                    },
                    LoadFailure::kDamaged, "The TGA data is damaged (image type 7 is unknown)"},
        RefusalCase{"TgaIndexOutsideItsMap",
                    [] {
                      QByteArray tga = EncodeTga(QuadrantImage(), {.image_type = 1, .pixel_bits = 8});
                      // The pixels start after the 18-byte header and a map of four 3-byte
                      // entries, at offset 30. This replaces the first stored index with 200, far
                      // beyond the four entries.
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
                    "The TGA data is damaged (the picture has no pixels)"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
