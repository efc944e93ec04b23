/*
 * Supplies ICO and CUR files to two shared suites: FormatRuleTest compares the picture shown with
 * four expected quadrants, and RefusalTest expects a failure and its message. Most files come from
 * the test encoders, but the icon whose mask contradicts its alpha is written byte by byte here.
 */
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include "tests/picture/fixtures/format_fixtures.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/picture/formats/format_rules_test.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

// An ICO of one 32-bit `width` x `height` icon of `colour`, its alpha as the colour has it, with an AND
// mask that marks every pixel transparent.
QByteArray FullyMaskedIcon32(int width, int height, QRgb colour) {
  // Writes the low byte first, 0x1234 as 34 12. Values must fit 16 bits, so le32 masks its lower
  // half before passing it on.
  const auto le16 = [](QByteArray& out, unsigned value) { out.append(char(value & 0xFF)).append(char(value >> 8)); };
  const auto le32 = [&](QByteArray& out, unsigned value) {
    le16(out, value & 0xFFFF);
    le16(out, value >> 16);
  };
  // The mask has one bit per pixel, with rows padded to whole groups of four bytes: 16 pixels take
  // 4 bytes, 33 take 8.
  const int mask_row_bytes = (width + 31) / 32 * 4;
  QByteArray bitmap;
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
  // Bytes go in as blue, green, red, alpha. Row order does not matter with a single colour, and
  // four-byte pixels need no row padding.
  for (int pixel = 0; pixel < width * height; ++pixel) {
    bitmap.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
    bitmap.append(char(qAlpha(colour)));
  }
  bitmap.append(QByteArray(mask_row_bytes * height, char(0xFF)));
  QByteArray icon;
  le16(icon, 0);
  le16(icon, 1);
  le16(icon, 1);
  // One byte each, so sizes run from 1 to 256; 256 wraps to 0, which is how the format writes it.
  icon.append(char(width)).append(char(height)).append('\0').append('\0');
  le16(icon, 1);
  le16(icon, 32);
  le32(icon, unsigned(bitmap.size()));
  // The bitmap's offset: a 6-byte header and one 16-byte directory entry come before it, so it
  // starts at byte 22.
  le32(icon, 6 + 16);
  return icon + bitmap;
}

INSTANTIATE_TEST_SUITE_P(
    Ico, FormatRuleTest,
    ::testing::Values(
        FormatRuleCase{"IcoStraightAlpha",
                       [] { return testing::Encode(testing::TranslucentQuadrants(64, 48), "ico"); },
                       TranslucentShown()},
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
                       TranslucentShown()}),
    testing::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusalTest,
    ::testing::Values(
        RefusalCase{"IcoCutShort",
                    [] {
                      const QByteArray icon = testing::EncodeIcon(QuadrantImage(), 1, testing::kTopRight, false);
                      return icon.left(icon.size() - 300);
                    },
                    LoadFailure::kTruncated, "The file is truncated: the ICO data ends before the picture does"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
