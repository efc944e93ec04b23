#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

#include "tests/picture/formats/format_rules_test.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

// A raw netpbm picture: `header`, then for each row the `left` samples for its left half and the
// `right` ones for its right half, big-endian when `two_bytes`.
QByteArray RawNetpbm(const char* header, int width, int height, const std::vector<unsigned>& left,
                     const std::vector<unsigned>& right, bool two_bytes) {
  QByteArray bytes(header);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (const unsigned sample : x < width / 2 ? left : right) {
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
  QByteArray bytes = "P4\n" + QByteArray::number(width) + " " + QByteArray::number(height) + "\n";
  for (int y = 0; y < height; ++y) {
    for (int byte = 0; byte < (width + 7) / 8; ++byte) {
      unsigned value = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if (byte * 8 + bit < width / 2) value |= 0x80u >> bit;
      }
      bytes.append(char(value));
    }
  }
  return bytes;
}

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

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusalTest,
    ::testing::Values(
        RefusalCase{"PpmSampleAboveMaxval", [] { return QByteArray("P6\n1 1\n2\n\x03\x00\x00", 12); },
                    LoadFailure::kDamaged, "The PPM data is damaged (sample 3 is above its maxval 2)"},
        RefusalCase{"PgmZeroMaxval", [] { return QByteArray("P5\n1 1\n0\n\x00", 10); }, LoadFailure::kDamaged,
                    "The PGM data is damaged (its maxval is not a number from 1 to 65535)"},
        RefusalCase{"PgmCutShort", [] { return RawNetpbm("P5\n64 48\n65535\n", 64, 48, {1}, {2}, true).left(3000); },
                    LoadFailure::kTruncated, "The file is truncated: the PGM data ends before the picture does"},
        RefusalCase{"PlainPpmCutShort",
                    [] { return PlainNetpbm("P3\n64 48\n255\n", 64, 48, {1, 2, 3}, {4, 5, 6}, " ").left(10000); },
                    LoadFailure::kTruncated, "The file is truncated: the PPM data ends before the picture does"}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::picture
