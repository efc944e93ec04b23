/*
 * Checks how LoadPicture reads XBM source text. One test writes a striped picture as text, with
 * the value width and the separator taken from its case, then loads it and compares each pixel
 * with IsBlack, the same function that set the bits. The rows for RefusalTest give broken texts,
 * each with the failure and the reason expected.
 */
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include "picture/picture_loader.h"
#include "picture/formats/qimage_edge.h"
#include "tests/picture/fixtures/picture_fixtures.h"
#include "tests/picture/formats/format_rules_test.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

using testing::FixtureFolder;

// XBM values in any layout of lines give the same picture: 640 x 480, so that every pixel is compared.
struct XbmCase {
  const char* name;
  bool sixteen_bit;
  const char* separator;  // between values
};
SKYLOOM_PRINT_CASE_BY_NAME(XbmCase)

class XbmTest : public ::testing::TestWithParam<XbmCase> {};

// Black where (x / 3 + y) is even, in stripes three pixels wide that step one row at a time.
bool IsBlack(int x, int y) { return (x / 3 + y) % 2 == 0; }

TEST_P(XbmTest, EveryPixelAsStored) {
  const int bits = GetParam().sixteen_bit ? 16 : 8;
  QByteArray text = "#define stripes_width 640\n#define stripes_height 480\nstatic unsigned ";
  text += GetParam().sixteen_bit ? "short" : "char";
  text += " stripes_bits[] = {";
  for (int y = 0; y < 480; ++y) {
    for (int start = 0; start < 640; start += bits) {
      unsigned value = 0;
      // XBM keeps the leftmost pixel in the lowest bit, and a set bit is black. Row 0 starts with
      // three black, three white and two black pixels, so its first value is 0xC7, or 0x71C7 when
      // sixteen pixels share a value.
      for (int bit = 0; bit < bits; ++bit) value |= IsBlack(start + bit, y) ? 1u << bit : 0u;
      // Goes before each value but the first, so no separator is left in front of the closing
      // brace.
      if (y > 0 || start > 0) text += GetParam().separator;
      text += "0x" + QByteArray::number(value, 16).rightJustified(bits / 4, '0');
    }
  }
  text += "};\n";
  FixtureFolder folder;
  const LoadResult result = LoadPicture(folder.Write("stripes.xbm", text));
  ASSERT_TRUE(result.IsLoaded()) << result.error->reason.toStdString();
  const QImage picture = ImageOf(result.picture);
  // Counted rather than asserted pixel by pixel, so a wrong bit order gives one failure with a
  // number, not many thousands.
  int wrong = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) wrong += picture.pixel(x, y) != (IsBlack(x, y) ? 0xFF000000u : 0xFFFFFFFFu);
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, XbmTest,
                         ::testing::Values(XbmCase{"AllOnOneLine", false, ", "}, XbmCase{"OnePerLine", false, ",\n"},
                                           XbmCase{"NoSpaces", false, ","},
                                           XbmCase{"ShortValuesOnOneLine", true, ", "}),
                         testing::CaseName());

// A 16 x 4 picture takes two values a row, eight in all, and both short texts hold five. The
// closing brace decides between them: without it the data counts as truncated, with it as damaged.
// 0x1FF is 511, more than a byte holds.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusalTest,
    ::testing::Values(
        RefusalCase{"XbmCutShort",
                    [] {
                      return QByteArray("#define cut_width 16\n#define cut_height 4\nstatic char cut_bits[] = {\n"
                                        "0x01, 0x02, 0x03, 0x04, 0x05,");
                    },
                    LoadFailure::kTruncated, "The file is truncated: the XBM data ends before the picture does"},
        RefusalCase{"XbmTooFewValues",
                    [] {
                      return QByteArray("#define few_width 16\n#define few_height 4\nstatic char few_bits[] = {\n"
                                        "0x01, 0x02, 0x03, 0x04, 0x05 };\n");
                    },
                    LoadFailure::kDamaged,
                    "The XBM data is damaged (it holds fewer values than its 16 x 4 pixels need)"},
        RefusalCase{"XbmValueTooLarge",
                    [] {
                      return QByteArray("#define big_width 8\n#define big_height 2\nstatic char big_bits[] = {\n"
                                        "0x01, 0x1FF };\n");
                    },
                    LoadFailure::kDamaged, "The XBM data is damaged (a value is not a number from 0 to 255)"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
