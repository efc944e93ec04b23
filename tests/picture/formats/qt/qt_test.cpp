#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "picture/formats/qt/webp_orientation.h"
#include "tests/picture/fixtures/format_fixtures.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/picture/formats/format_rules_test.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

INSTANTIATE_TEST_SUITE_P(
    QtReaders, FormatRuleTest,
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

// The orientation is read from a WebP's EXIF chunk wherever the data stops, without reading beyond it.
TEST(WebpOrientationTest, EveryCutOfTheFileGivesItsOrientationOrNone) {
  const QByteArray webp = testing::WebpWithExifOrientation(QuadrantImage(), 8, false);
  const auto* bytes = reinterpret_cast<const unsigned char*>(webp.constData());
  EXPECT_EQ(WebpOrientation({bytes, std::size_t(webp.size())}), 8);
  for (qsizetype length = 0; length < webp.size(); ++length) {
    // A copy of exactly `length` bytes, so that a read past it is caught by the sanitizers.
    const std::vector<unsigned char> cut(bytes, bytes + length);
    const int orientation = WebpOrientation(cut);
    EXPECT_TRUE(orientation == 1 || orientation == 8) << length << " bytes gave " << orientation;
  }
  EXPECT_EQ(WebpOrientation(std::span<const unsigned char>(bytes, 12)), 1);
}

}  // namespace
}  // namespace skyloom::picture
