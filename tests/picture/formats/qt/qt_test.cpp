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

INSTANTIATE_TEST_SUITE_P(
    QtReaders, FormatRuleTest,
    ::testing::Values(
        FormatRuleCase{"TiffOrientationQuarterClockwise",
                       [] { return testing::EncodeTiff(testing::QuadrantImage(48, 64), 3, 8, 0, 6); },
                       Quadrants(testing::kBottomLeft, testing::kTopLeft, testing::kBottomRight, testing::kTopRight)},
        FormatRuleCase{"TiffStraightAlpha",
                       [] { return testing::EncodeTiff(testing::TranslucentQuadrants(64, 48), 4, 8, 2, 0); },
                       TranslucentShown()},
        FormatRuleCase{"TiffSixteenBitStraightAlpha",
                       [] { return testing::EncodeTiff(testing::TranslucentQuadrants(64, 48), 4, 16, 2, 0); },
                       TranslucentShown()},
        // Premultiplied samples are what shows: the shown colours stored with their alphas.
        FormatRuleCase{"TiffPremultipliedAlpha",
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
        FormatRuleCase{"GifTransparentColour",
                       [] { return testing::EncodeGifWithTransparency(QuadrantImage(), testing::kTopRight); },
                       Quadrants(testing::kTopLeft, 0xFF000000, testing::kBottomLeft, testing::kBottomRight)}),
    testing::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusalTest,
    ::testing::Values(
        // Rows of 15 bytes padded to 16: 740 bytes hold 49 rows unpadded but only 46 of the 48 padded.
        RefusalCase{"BmpCutInsideItsRowPadding",
                    [] {
                      const QByteArray bmp = testing::Encode(testing::NoiseImage(5, 48), "bmp");
                      return bmp.left(bmp.size() - 28);
                    },
                    LoadFailure::kTruncated, "The file is truncated: the BMP data ends before the picture does"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
