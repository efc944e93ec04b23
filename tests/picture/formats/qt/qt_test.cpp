/*
 * Feeds one GIF and one BMP, both encoded in memory, to two parameterised suites: the GIF's
 * transparent quadrant has to come out black with the other three unchanged, and the cut BMP has
 * to be refused as truncated.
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

INSTANTIATE_TEST_SUITE_P(
    QtReaders, FormatRuleTest,
    ::testing::Values(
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
                      // The 48 padded rows take 768 bytes, so dropping 28 leaves 740. The cut has
                      // to stay within the 48 padding bytes, or even an unpadded count (720) would
                      // notice it.
                      return bmp.left(bmp.size() - 28);
                    },
                    LoadFailure::kTruncated, "The file is truncated: the BMP data ends before the picture does"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
