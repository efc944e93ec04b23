/*
 * Feeds BMPs of 16 and 32 bits a pixel, built value by value, to the shared FormatRuleTest and
 * RefusalTest suites, whose bodies load the bytes and check the outcome. Each case pairs a
 * function that builds its file with the pixels, or the refusal, that must come of it. The
 * accepted files vary the channel masks, the row order and the alpha; the refused ones are each
 * wrong in one respect.
 */
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/picture/fixtures/format_fixtures.h"
#include "tests/picture/formats/format_rules_test.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

using testing::BmpMasks;
using testing::EncodeBitFieldsBmp;

// `left` and `right` values for the two halves of a width x height picture, top row first.
std::vector<std::uint32_t> HalvesValues(int width, int height, std::uint32_t left, std::uint32_t right) {
  std::vector<std::uint32_t> values;
  for (int y = 0; y < height; ++y) {
    // An odd width gives its middle column to the right half; at 64, columns 0 to 31 take `left`.
    for (int x = 0; x < width; ++x) values.push_back(x < width / 2 ? left : right);
  }
  return values;
}

INSTANTIATE_TEST_SUITE_P(
    Bmp, FormatRuleTest,
    ::testing::Values(
        // 5-6-5 white, and (16, 32, 1): round(16 x 255 / 31), round(32 x 255 / 63), round(1 x 255 / 31).
        FormatRuleCase{"FiveSixFive",
                       [] {
                         return EncodeBitFieldsBmp(64, 48, 16, HalvesValues(64, 48, 0xFFFF, 0x8401),
                                                   BmpMasks::kAfterHeader, {0xF800, 0x07E0, 0x001F});
                       },
                       Halves(0xFFFFFFFF, qRgb(132, 130, 8))},
        FormatRuleCase{"FiveFiveFiveWithoutMasks",
                       [] {
                         // With no masks given, the 16 bits count as 5-5-5 and the top one is
                         // unused: 0x7FFF is white, and 0x4201 is (16, 16, 1), shown as (132, 132,
                         // 8). Read as 5-6-5, neither half would match.
                         return EncodeBitFieldsBmp(64, 48, 16, HalvesValues(64, 48, 0x7FFF, 0x4201), BmpMasks::kNone,
                                                   {});
                       },
                       Halves(0xFFFFFFFF, qRgb(132, 132, 8))},
        FormatRuleCase{"FiveFiveFiveTopDown",
                       [] {
                         std::vector<std::uint32_t> values(64 * 48, 0);
                         // The first 64 x 24 values, the upper half, are white and the rest stay
                         // black, so rows taken in the wrong order would show black above white.
                         std::fill(values.begin(), values.begin() + 64 * 24, 0x7FFF);
                         return EncodeBitFieldsBmp(64, 48, 16, values, BmpMasks::kNone, {}, true);
                       },
                       Quadrants(0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000)},
        FormatRuleCase{"StraightAlphaOverBlack",
                       [] {
                         const QImage image = testing::TranslucentQuadrants(64, 48);
                         std::vector<std::uint32_t> values;
                         for (int y = 0; y < 48; ++y) {
                           // QImage::pixel returns colour not multiplied by its alpha, laid out as
                           // 0xAARRGGBB, which is what the four masks below describe.
                           for (int x = 0; x < 64; ++x) values.push_back(image.pixel(x, y));
                         }
                         return EncodeBitFieldsBmp(64, 48, 32, values, BmpMasks::kInHeader,
                                                   {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000});
                       },
                       TranslucentShown()},
        // 10-10-10-2: (1023, 512, 0) at alpha 3 is (255, 128, 0); at alpha 2 (170) it shows (170, 85, 0).
        FormatRuleCase{"TenBitChannelsTwoBitAlpha",
                       [] {
                         const std::uint32_t colour = (1023u << 20) | (512u << 10);
                         // The shifts are unsigned because 3 << 30 does not fit a signed int.
                         return EncodeBitFieldsBmp(64, 48, 32,
                                                   HalvesValues(64, 48, (3u << 30) | colour, (2u << 30) | colour),
                                                   BmpMasks::kAfterHeader,
                                                   {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000});
                       },
                       Halves(qRgb(255, 128, 0), qRgb(170, 85, 0))}),
    testing::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusalTest,
    ::testing::Values(
        RefusalCase{"BmpMaskWithAGap",
                    [] {
                      // The first mask is two runs of four bits, 15 to 12 and 7 to 4. The masks
                      // don't overlap, so the gap alone is at fault.
                      return EncodeBitFieldsBmp(4, 4, 16, HalvesValues(4, 4, 0, 1), BmpMasks::kAfterHeader,
                                                {0xF0F0, 0x0F00, 0x000F});
                    },
                    LoadFailure::kDamaged,
                    "The BMP data is damaged (channel mask 0x0000f0f0 is not a run of 1 to 16 bits)"},
        RefusalCase{"SixteenBitBmpCutShort",
                    [] {
                      const QByteArray bmp =
                          EncodeBitFieldsBmp(64, 48, 16, HalvesValues(64, 48, 0, 1), BmpMasks::kNone, {});
                      // Ten bytes are five pixels of the last stored row: the header stays whole
                      // and only pixel data is lacking.
                      return bmp.left(bmp.size() - 10);
                    },
                    LoadFailure::kTruncated, "The file is truncated: the BMP data ends before the picture does"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
